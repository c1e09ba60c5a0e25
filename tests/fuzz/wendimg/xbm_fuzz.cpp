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

const int started = fuzz__imagestart();

const char* const koptions[] = {"", "xbm.char", "xbm.short", "xbm.char2", "xbm.short2",
                                "info.filename:C/x/a b.c.xbm"};

bool dark(tobjectex* img, int32_t y, int32_t x) {
  const uint32_t p = img__pixel32(img, y, x);
  return std::max(p & 255, std::max((p >> 8) & 255, (p >> 16) & 255)) < 128;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = xbm__read(img, s, error);
  fuzz__check(ok || error == "Task failed" || error == "Out of memory" || error == "Data corrupt");
  fuzz__check(img__bits(img) == depth);
  if (ok) {
    tstr8* out = str__new();
    std::string opts = koptions[(last / 3) % (sizeof(koptions) / sizeof(koptions[0]))];
    fuzz__check(xbm__write(img, out, opts, error));
    tbasicimage* back = img__new(depth, 1, 1);
    fuzz__check(xbm__read(back, out, error));
    fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    for (int32_t y = 0; y < img__height(img); ++y)
      for (int32_t x = 0; x < img__width(img); ++x) fuzz__check(dark(img, y, x) == dark(back, y, x));
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
