// IMG32 and TJ32 readers over arbitrary bytes (TJ32 when the data begins "tj", any case), into images
// of each depth: they end with success or one of their error texts, and on success the strip holds
// exactly its cells. A successful read is written back as IMG32 and reads again to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/img32.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = fuzz__imagestart();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  const bool tj = size >= 2 && (data[0] | 0x20) == 't' && (data[1] | 0x20) == 'j';
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  const bool ok = tj ? tj32__read(img, s, error) : img32__read(img, s, error);
  fuzz__check(ok || !error.empty());
  if (!tj) fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Out of memory");
  fuzz__check(img__bits(img) == depth);
  if (ok) {
    const tanimationinformation& ai = img->ai;
    fuzz__check(ai.count >= 1 && int64_t(ai.cellwidth) * ai.count == img__width(img));
    fuzz__check(ai.cellheight == uint32_t(img__height(img)));
    tstr8* out = str__new();
    std::string opts;
    fuzz__check(img32__write(img, out, opts, error));
    tbasicimage* back = img__new(depth, 1, 1);
    fuzz__check(img32__read(back, out, error));
    fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
    for (int32_t y = 0; y < img__height(img); ++y)
      for (int32_t x = 0; x < img__width(img); ++x) fuzz__check(img__pixel32(back, y, x) == img__pixel32(img, y, x));
    obj__freeandnil(back);
    obj__freeandnil(out);
  }
  obj__freeandnil(s);
  obj__freeandnil(img);
  return 0;
}
