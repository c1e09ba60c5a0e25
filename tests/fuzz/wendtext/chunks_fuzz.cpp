// Loading arbitrary bytes as a document, sniffed or as either chunked format, in every mode and at
// every level: it must end, and leave the three planes equal, closed by a line feed, with caret and
// anchor inside the text; what the engine then saves as a full document loads again. The first
// byte picks the format, the mode and the level; the rest is the source.
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendfast/frame.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"
#include "wendwin/wendwin.h"

namespace {

void checkplanes(ttextcore* t) {
  const int32_t n = t->len();
  fuzz__check(n >= 1 && t->stylelo->len() == n && t->stylehi->len() == n);
  fuzz__check(t->chars->getbyte(n - 1) == 10);
  fuzz__check(t->caret >= 1 && t->caret <= n && t->anchor >= 1 && t->anchor <= n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Started on the first input: the layer's tables are complete only once static set-up is over.
  static const int started = [] {
    win__apistart();
    fd__start();
    img__start();
    return 0;
  }();
  (void)started;
  if (size < 1) return 0;
  static ttextcore* t = doc__newtextcore();
  static ttextcore* again = doc__newtextcore();
  fuzz__check(t && again);
  const uint8_t pick = data[0];
  static const char* const kFormats[] = {"", "yrd", "ywd", ""};
  const std::string format = kFormats[pick & 3];
  const int32_t mode = (pick >> 2) % 3;
  t->clearall();
  t->level = (pick >> 4) % 3;
  t->inserttext("Some words\nto paste into");
  t->setcaret(3);
  t->setselto(8);
  tstr8* src = str__new();
  src->addbuf(data + 1, int64_t(size) - 1);
  t->loadx(src, format, mode);
  checkplanes(t);
  tstr8* saved = str__new();
  fuzz__check(t->savetobuffer(saved, "ywd"));
  again->clearall();
  fuzz__check(again->load(saved, "ywd"));
  checkplanes(again);
  fuzz__check(again->len() == t->len());
  obj__freeandnil(saved);
  obj__freeandnil(src);
  return 0;
}
