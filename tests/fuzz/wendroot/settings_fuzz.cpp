// Settings text of arbitrary bytes (settings files are outside input): reading never crashes, and
// the store read from any input writes a text that reads back to the very same store, in both
// name/value stores. Masks and lines over the same bytes must terminate and agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendroot/fastvars.h"
#include "wendroot/lines.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);

template <class Store>
void roundtrip(const std::string& text, bool lenient) {
  Store* a = obj__make<Store>();
  Store* b = obj__make<Store>();
  if (!a || !b) std::abort();
  a->lenient = lenient;
  b->lenient = lenient;
  a->fromtext(obj__selfref(str__newtemptext(text)));
  const std::string once = str__text(obj__selfref(a->astext()));
  b->fromtext(obj__selfref(str__newtemptext(once)));
  if (str__text(obj__selfref(b->astext())) != once) std::abort();
  obj__freeandnil(a);
  obj__freeandnil(b);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  roundtrip<tvars8>(text, (size & 1) == 0);
  roundtrip<tfastvars>(text, (size & 2) == 0);

  // Line reading always advances and ends.
  std::string line;
  int32_t pos = 1, lines = 0;
  while (txt__nextline(text, line, static_cast<int32_t>(size), pos)) {
    if (++lines > static_cast<int32_t>(size) + 1) std::abort();
  }

  // A mask taken from the input: a name made of the mask without its stars always matches it
  // when the mask holds at most one star.
  const size_t cut = size / 2;
  const std::string mask = text.substr(0, cut), name = text.substr(cut);
  txt__matchmask(name, mask);
  txt__matchmasks(name, mask);
  txt__sortmasks(text);
  std::string bare;
  for (char c : mask)
    if (c != '*') bare += c;
  size_t stars = 0;
  for (char c : mask) stars += c == '*';
  if (stars <= 1 && !bare.empty() && !txt__matchmask(bare, mask)) std::abort();
  return 0;
}
