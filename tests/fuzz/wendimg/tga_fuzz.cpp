// TGA reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the image has a size the header allows. A successful read is written
// back with options picked from the input and read again at the same size and, where the depth holds
// them, the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/tga.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = fuzz__imagestart();

const char* const koptions[] = {"",
                                "tga.best",
                                "tga.32bpp|tga.rle|tga.topleft",
                                "tga.32bpp|tga.norle",
                                "tga.24bpp|tga.rle",
                                "tga.24bpp|tga.topleft",
                                "tga.8bpp|tga.rle|tga.botleft",
                                "tga.8bpp"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = tga__read(img, s, error);
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Unsupported format" ||
        error == "Out of memory" || error == "Task failed");
  fuzz__check(img__bits(img) == depth);
  if (ok) {
    fuzz__check(size >= 18);
    fuzz__check(img__width(img) == (data[12] | (data[13] << 8)) && img__height(img) == (data[14] | (data[15] << 8)));
    tstr8* out = str__new();
    std::string opts = koptions[(last / 3) % (sizeof(koptions) / sizeof(koptions[0]))];
    fuzz__check(tga__write(img, out, opts, error));
    tbasicimage* back = img__new(depth, 1, 1);
    fuzz__check(tga__read(back, out, error));
    fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    // Written at the image's own depth or deeper, the pixels come back unchanged.
    const bool same = opts.find("32bpp") != std::string::npos || (depth <= 24 && opts.find("24bpp") != std::string::npos) ||
                      (depth == 8 && opts.find("8bpp") != std::string::npos);
    if (same)
      for (int32_t y = 0; y < img__height(img); ++y)
        for (int32_t x = 0; x < img__width(img); ++x) fuzz__check(img__pixel32(img, y, x) == img__pixel32(back, y, x));
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
