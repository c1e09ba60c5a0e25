// BMP and DIB readers over arbitrary bytes, into images of each depth: they end with success or
// failure, a failure leaves the image at 1 x 1, and a success is written back at every depth and
// read again at the same size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/bmp.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = fuzz__imagestart();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = bmp__read(img, s, (last & 4) ? "bmp.legacyalpha" : "", error);
  fuzz__check(img__bits(img) == depth);
  if (!ok) fuzz__check(img__width(img) == 1 && img__height(img) == 1);
  if (ok && int64_t(img__width(img)) * img__height(img) <= 65536) {
    for (int32_t bits : {1, 4, 8, 16, 24, 32}) {
      tstr8* out = str__new();
      fuzz__check(bmp__writedepth(img, out, "", bits));
      tbasicimage* back = img__new(32, 1, 1);
      fuzz__check(bmp__read(back, out, "", error));
      fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
      obj__freeandnil(back);
      obj__freeandnil(out);
    }
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
