// TEA reader over arbitrary bytes, into images of each depth and class: it ends with success or one of
// its error texts, a failure leaves the image as it was, and a success has the header's size, writes
// back and reads again to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/tea.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tstr8* s = str__newtext(bytes);
  int32_t w = 0, h = 0, offset = 0, version = 0, ra = 0, rb = 0;
  bool t = false, f2 = false;
  // Sizes the library allows but that take long to fill are skipped; those beyond the limits are
  // still read, since they must be refused at once.
  if (tea__readheader(s, w, h, offset, version, ra, rb, t, f2) && img__sizeallowed(w, h, depth) &&
      int64_t(w) * h > (int64_t(1) << 22)) {
    obj__freeandnil(s);
    return 0;
  }
  tobjectex* img = (last & 4) ? static_cast<tobjectex*>(img__newraw(depth, 1, 1))
                              : static_cast<tobjectex*>(img__new(depth, 1, 1));
  std::string error;
  const bool ok = tea__readex(img, s, (last & 8) != 0, w, h, error);
  fuzz__check(img__bits(img) == depth);
  if (!ok) {
    fuzz__check(error == "Data corrupt" || error == "Out of memory");
    fuzz__check(img__width(img) == 1 && img__height(img) == 1);
  } else {
    fuzz__check(error.empty() && img__width(img) == w && img__height(img) == h);
    if (int64_t(w) * h <= 65536) {
      tstr8* out = str__new();
      fuzz__check(tea__write(img, false, true, 0, 0, out, error));
      tbasicimage* back = img__new(depth, 1, 1);
      fuzz__check(tea__read(back, out, false, w, h));
      fuzz__check(fuzz__samepixels(img, back));
      obj__freeandnil(back);
      obj__freeandnil(out);
    }
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
