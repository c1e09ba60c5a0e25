// PNG reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the image has the size the header gave. A successful read is written
// back and read again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = fuzz__imagestart();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = png__read(img, s, error);
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Unsupported format" ||
        error == "Out of memory" || error == "Task failed");
  fuzz__check(img__bits(img) == depth);
  if (ok) {
    tstr8* out = str__new();
    std::string opts;
    fuzz__check(png__writeauto(img, out, opts, error));
    tbasicimage* back = img__new(depth, 1, 1);
    fuzz__check(png__read(back, out, error));
    fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
