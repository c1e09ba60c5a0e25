// XBM reader over arbitrary text, into images of each depth: it ends with success or one of its error
// texts. A successful read is written back in a layout picked from the input and read again to the
// same size and the same dark and light pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/xbm.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const char* const koptions[] = {"", "xbm.char", "xbm.short", "xbm.char2", "xbm.short2",
                                "info.filename:C/x/a b.c.xbm"};

bool dark(tobjectex* img, int32_t y, int32_t x) {
  const uint32_t p = img__pixel32(img, y, x);
  return std::max(p & 255, std::max((p >> 8) & 255, (p >> 16) & 255)) < 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tfuzzimage in(data, size, depth);
  const bool ok = xbm__read(in.img, in.s, in.error);
  const std::string& error = in.error;
  fuzz__check(ok || error == "Task failed" || error == "Out of memory" || error == "Data corrupt");
  fuzz__check(img__bits(in.img) == depth);
  if (ok) {
    std::string opts = koptions[(last / 3) % (sizeof(koptions) / sizeof(koptions[0]))];
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return xbm__write(in.img, out, opts, in.error); },
        [&](tbasicimage* back, tstr8* out) { return xbm__read(back, out, in.error); },
        [&](tbasicimage* back) {
          for (int32_t y = 0; y < img__height(in.img); ++y)
            for (int32_t x = 0; x < img__width(in.img); ++x) fuzz__check(dark(in.img, y, x) == dark(back, y, x));
        });
  }
  return 0;
}
