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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tfuzzimage in(data, size, depth);
  tbasicimage* img = in.img;
  const bool ok = bmp__read(img, in.s, (last & 4) ? "bmp.legacyalpha" : "", in.error);
  fuzz__check(img__bits(img) == depth);
  if (!ok) fuzz__check(img__width(img) == 1 && img__height(img) == 1);
  if (ok && int64_t(img__width(img)) * img__height(img) <= 65536) {
    for (int32_t bits : {1, 4, 8, 16, 24, 32})
      fuzz__roundtrip(
          img, 32, [&](tstr8* out) { return bmp__writedepth(img, out, "", bits); },
          [&](tbasicimage* back, tstr8* out) { return bmp__read(back, out, "", in.error); }, [](tbasicimage*) {});
  }
  return 0;
}
