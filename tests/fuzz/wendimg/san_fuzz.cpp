// SAN reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the animation record describes cells inside the picture. A successful
// read is written back and read again at the same size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/san.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = fuzz__imagestart();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = san__read(img, s, error);
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Task failed");
  fuzz__check(img__bits(img) == depth);
  if (ok) {
    const tanimationinformation& ai = img->ai;
    fuzz__check(ai.count >= 1 && ai.cellwidth >= 1 && int64_t(ai.cellwidth) * ai.count <= img__width(img));
    fuzz__check(ai.cellheight == uint32_t(img__height(img)));
    tstr8* out = str__new();
    fuzz__check(san__write(img, out, error));
    tbasicimage* back = img__new(depth, 1, 1);
    fuzz__check(san__read(back, out, error));
    fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    fuzz__check(back->ai.count == ai.count);
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
