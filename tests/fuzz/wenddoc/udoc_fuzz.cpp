// The "unidoc1.0" text form on arbitrary bytes: reading ends, every character's slot lies within
// the slots, and what is read, written and read again writes the same text (the text form is a
// fixed point after one reading).
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wenddoc/unidoc.h"
#include "wendroot/str.h"
#include "wendwin/wendwin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = (win__apistart(), 0);
  (void)started;
  static tunidoc* d = doc__newunidoc();
  fuzz__check(d != nullptr);
  tstr8* src = str__new();
  src->addbuf(data, int64_t(size));
  std::string e;
  if (d->readudoc(src, e)) {
    fuzz__check(d->count <= int32_t(size));
    int32_t code = 0, slot = 0;
    bool picture = false;
    for (int32_t i = 0; i < d->count; ++i) {
      fuzz__check(d->charat(i, code, picture, slot));
      fuzz__check(slot >= 0 && slot <= d->lmax && code >= 0 && code <= 0x10FFFF);
    }
    tstr8* first = str__new();
    tstr8* second = str__new();
    fuzz__check(d->writeudocall(first, e));
    for (int64_t i = 0; i < first->len64(); ++i) fuzz__check(first->getbyte(i) < 128);
    fuzz__check(d->readudoc(first, e));
    fuzz__check(d->writeudocall(second, e));
    fuzz__check(first->text() == second->text());
    obj__freeandnil(first);
    obj__freeandnil(second);
  } else {
    fuzz__check(d->count == 0);
  }
  obj__freeandnil(src);
  return 0;
}
