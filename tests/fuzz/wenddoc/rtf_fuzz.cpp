// The RTF reader on arbitrary bytes, into a universal document in each output mode and into a byte
// string: it ends, never fails, and never gives more characters than the source has bytes. The first
// byte picks the mode; the rest is the source.
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wenddoc/rtf.h"
#include "wenddoc/unidoc.h"
#include "wendroot/str.h"
#include "wendwin/wendwin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = (win__apistart(), 0);
  (void)started;
  if (size < 1) return 0;
  static tunidoc* d = doc__newunidoc();
  fuzz__check(d != nullptr);
  tstr8* src = str__new();
  src->addbuf(data + 1, int64_t(size) - 1);
  const int32_t mode = data[0] % 4;
  fuzz__check(rtf__readx(src, d, mode));
  fuzz__check(d->count <= int32_t(size));
  int32_t code = 0, slot = 0;
  bool picture = false;
  for (int32_t i = 0; i < d->count; ++i) {
    fuzz__check(d->charat(i, code, picture, slot) && !picture);
    fuzz__check(d->fontused(slot));
    if (mode < 2) fuzz__check(code < 128);
  }
  tstr8* out = str__new();
  fuzz__check(rtf__readx(src, out, mode));
  fuzz__check(out->len64() <= int64_t(size));
  obj__freeandnil(out);
  obj__freeandnil(src);
  return 0;
}
