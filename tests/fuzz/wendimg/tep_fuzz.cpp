// TEP reader over arbitrary text, into images of each depth: it ends with success or one of its error
// texts, a failure leaves the image as it was, and a success has the header's size with every 32-bit
// pixel either the white fill of alpha 0 or an opaque palette colour.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/tep.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tstr8* s = str__newtext(bytes);
  int32_t mode = 0, w = 0, h = 0;
  const bool header = tep__readheader(s, mode, w, h);
  // Sizes the library allows but that take long to fill are skipped; those beyond the limits are
  // still read, since they must be refused at once.
  if (header && img__sizeallowed(w, h, depth) && int64_t(w) * h > (int64_t(1) << 22)) {
    obj__freeandnil(s);
    return 0;
  }
  tbasicimage* img = img__new(depth, 1, 1);
  std::string error = "untouched";
  const bool ok = tep__read(img, s, error);
  fuzz__check(img__bits(img) == depth);
  fuzz__check(!ok || (header && img__sizeallowed(w, h, depth)));
  if (!ok) {
    fuzz__check(error == "Data corrupt" || error == "Out of memory");
    fuzz__check(img__width(img) == 1 && img__height(img) == 1);
  } else {
    fuzz__check(error == "untouched" && img__width(img) == w && img__height(img) == h);
    if (depth == 32)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t p = img__pixel32(img, y, x);
          fuzz__check(p == 0x00FFFFFFu || (p >> 24) == 255);
        }
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
