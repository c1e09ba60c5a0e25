// SAN reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the animation record describes cells inside the picture. A successful
// read is written back and read again at the same size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendimg/access.h"
#include "wendimg/san.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

const int started = [] {
  win__apistart();
  img__start();
  img__registersan();
  return 0;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t depth = size > 0 ? (data[size - 1] % 3 == 0 ? 8 : data[size - 1] % 3 == 1 ? 24 : 32) : 32;
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = san__read(img, s, error);
  check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Task failed");
  check(img__bits(img) == depth);
  if (ok) {
    const tanimationinformation& ai = img->ai;
    check(ai.count >= 1 && ai.cellwidth >= 1 && int64_t(ai.cellwidth) * ai.count <= img__width(img));
    check(ai.cellheight == uint32_t(img__height(img)));
    tstr8* out = str__new();
    check(san__write(img, out, error));
    tbasicimage* back = img__new(depth, 1, 1);
    check(san__read(back, out, error));
    check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    check(back->ai.count == ai.count);
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
