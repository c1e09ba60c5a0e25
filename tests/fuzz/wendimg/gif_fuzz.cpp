// GIF reader and LZW coder over arbitrary bytes: the reader ends with success or one of the known
// error texts and a valid strip; the LZW decoder, with width, height and interlace taken from the
// first bytes, stays within its output bound; encoding the bytes and decoding them gives them back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/gif.h"
#include "wendimg/lzw.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    trawimage* img = img__newraw32(1, 1);
    tstr8* s = str__newtext(bytes);
    std::string error;
    const bool ok = gif__read(img, s, error);
    fuzz__check(ok ? error.empty()
             : (error == "Task failed" || error == "Unknown format" || error == "Data corrupt" ||
                error == "Out of memory"));
    if (ok) {
      fuzz__check(img->ai.count >= 1 && img->ai.cellwidth >= 1 && img->width == int32_t(img->ai.cellwidth) * img->ai.count);
      fuzz__check(img->height == int32_t(img->ai.cellheight));
    }
    str__free(s);
    obj__freeandnil(img);
  }
  if (size >= 3) {
    const int32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    tstr8* s = str__newtext(bytes);
    tstr8* d = str__new();
    int64_t pos1 = 3;
    gif__lzwdecode(pos1, s, d, w, h, (data[2] & 1) != 0);
    fuzz__check(d->len64() == int64_t(w) * h && pos1 >= 3 && pos1 <= int64_t(size) + 1);
    str__free(s);
    str__free(d);
  }
  if (size >= 1) {
    std::string enc;
    fuzz__check(gif__lzwencodebytes(data, int64_t(size), enc));
    std::vector<uint8_t> out;
    int64_t pos = 0;
    fuzz__check(gif__lzwdecodeto(reinterpret_cast<const uint8_t*>(enc.data()), int64_t(enc.size()), pos, int64_t(size), out));
    fuzz__check(out.size() == size && std::equal(out.begin(), out.end(), data));
  }
  return 0;
}
