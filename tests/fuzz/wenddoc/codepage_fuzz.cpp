// The code-page routines on arbitrary bytes: the UTF-8 reader never leaves its buffer, the buffer
// and text forms agree, counts and lengths stay within their bounds, the 7-bit form is 7-bit, and
// Windows-1252 text survives the way to UTF-8 and back (less the five undefined bytes).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wenddoc/codepage.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

bool undefinedbyte(uint8_t b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = (win__apistart(), 0);
  (void)started;
  const std::string in(reinterpret_cast<const char*>(data), size);
  tstr8* src = str__newtext(in);  // exactly the input's bytes: an over-read is a sanitizer error
  tstr8* out = str__new();
  int32_t count = -1;
  fuzz__check(cp__utf8tocp1252(src, out, count));
  fuzz__check(out->len64() <= int64_t(size) && count >= 0 && count <= out->len());
  std::string text;
  int32_t count2 = -1;
  fuzz__check(cp__utf8tocp1252text(in, text, count2));
  fuzz__check(text == out->text() && count2 == count);

  fuzz__check(cp__utf8toascii(src, out, count));
  for (int64_t i = 0; i < out->len64(); ++i) fuzz__check(out->getbyte(i) < 128);

  // Character by character, the single decoder covers the buffer exactly.
  int64_t pos = 0;
  int32_t code = 0;
  while (pos < int64_t(size)) {
    const int64_t before = pos;
    fuzz__check(cp__utf8decode(src, pos, code));
    fuzz__check(pos > before && pos <= before + 4 && pos <= int64_t(size));
  }

  // Windows-1252 to UTF-8 and back.
  fuzz__check(cp__cp1252toutf8x(src, out, (size & 1) != 0));
  fuzz__check(out->len64() <= int64_t(size) * 3 + 3);
  tstr8* back = str__new();
  fuzz__check(cp__utf8tocp1252(out, back, count));
  std::string defined;
  for (uint8_t b : in)
    if (!undefinedbyte(b)) defined.push_back(static_cast<char>(b));
  fuzz__check(back->text() == defined && count == 0);
  std::string utf8;
  const bool any = cp__cp1252toutf8textx(in, utf8, false);
  fuzz__check(any == !in.empty());
  obj__freeandnil(back);
  obj__freeandnil(out);
  obj__freeandnil(src);
  return 0;
}
