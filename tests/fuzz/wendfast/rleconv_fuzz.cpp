// The image library's run-length conversions over arbitrary bytes, at every target depth: the load
// dispatcher either refuses the data or gives an image of the header's size, and a loaded image
// saves as RLE6 and RLE8 data that loads again to the same size.
#include <cstdint>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendfast/rleconv.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/rleconv.h"
#include "wendroot/str.h"

namespace {
const int started = (fd__installrlehooks(), 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  tbasicimage* im = img__new(fuzz__depth(last), 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  // The conversion the magic asks for, or now and then another one.
  int which = bytes.compare(0, 5, "RLE32") == 0 ? 2 : bytes.compare(0, 4, "RLE8") == 0 ? 1 : 0;
  if (last & 8) which = last % 3;
  const bool ok = which == 0 ? img__fromrle6(im, s, error) : which == 1 ? img__fromrle8(im, s, error)
                                                                       : img__fromrle32(im, s, error);
  if (ok) {
    fuzz__check(size >= 20 && im->width == int32_t(uint8_t(data[8 + (bytes[3] == '3')]) |
                                                   (uint8_t(data[9 + (bytes[3] == '3')]) << 8) |
                                                   (uint8_t(data[10 + (bytes[3] == '3')]) << 16) |
                                                   (uint8_t(data[11 + (bytes[3] == '3')]) << 24)));
    for (const char* ext : {"rle6", "rle8"}) {
      tstr8* out = str__newtext("");
      fuzz__check(img__todata(im, out, ext, error));
      tbasicimage* back = img__new32(1, 1);
      fuzz__check(img__fromdata(back, out, error) && back->width == im->width && back->height == im->height);
      obj__freeandnil(back);
      obj__freeandnil(out);
    }
  }
  obj__freeandnil(s);
  obj__freeandnil(im);
  return 0;
}
