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
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const int32_t depth = fuzz__depth(last);
  tfuzzimage in(data, size, depth);
  const bool ok = tga__read(in.img, in.s, in.error);
  const std::string& error = in.error;
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Unsupported format" ||
        error == "Out of memory" || error == "Task failed");
  fuzz__check(img__bits(in.img) == depth);
  if (ok) {
    fuzz__check(size >= 18);
    fuzz__check(img__width(in.img) == (data[12] | (data[13] << 8)) && img__height(in.img) == (data[14] | (data[15] << 8)));
    std::string opts = koptions[(last / 3) % (sizeof(koptions) / sizeof(koptions[0]))];
    // Written at the image's own depth or deeper, the pixels come back unchanged.
    const bool same = opts.find("32bpp") != std::string::npos || (depth <= 24 && opts.find("24bpp") != std::string::npos) ||
                      (depth == 8 && opts.find("8bpp") != std::string::npos);
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return tga__write(in.img, out, opts, in.error); },
        [&](tbasicimage* back, tstr8* out) { return tga__read(back, out, in.error); },
        [&](tbasicimage* back) { fuzz__check(!same || fuzz__samepixels(in.img, back)); });
  }
  return 0;
}
