// The animated-cursor reader over arbitrary bytes: it returns (no endless chunk walk), leaves the
// image usable, and a strip it builds matches its animation record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/ani.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tbasicimage* im = img__new32(2, 2);
  tstr8* s = str__newtext(bytes);
  std::string error;
  if (ico__readani(im, tstrvar(s), 0, true, error)) {
    const tanimationinformation& ai = img__animinfo(im);
    fuzz__check(ai.count >= 1 && int64_t(ai.count) * ai.cellwidth == img__width(im));
    fuzz__check(int64_t(ai.cellheight) == img__height(im) && ai.delay >= 16);
  }
  str__free(s);
  fuzz__check(img__isdrawable(im));
  obj__freeandnil(im);
  return 0;
}
