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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  const bool tj = size >= 2 && (data[0] | 0x20) == 't' && (data[1] | 0x20) == 'j';
  tfuzzimage in(data, size, depth);
  const bool ok = tj ? tj32__read(in.img, in.s, in.error) : img32__read(in.img, in.s, in.error);
  const std::string& error = in.error;
  fuzz__check(ok || !error.empty());
  if (!tj) fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Out of memory");
  fuzz__check(img__bits(in.img) == depth);
  if (ok) {
    const tanimationinformation& ai = in.img->ai;
    fuzz__check(ai.count >= 1 && int64_t(ai.cellwidth) * ai.count == img__width(in.img));
    fuzz__check(ai.cellheight == uint32_t(img__height(in.img)));
    std::string opts;
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return img32__write(in.img, out, opts, in.error); },
        [&](tbasicimage* back, tstr8* out) { return img32__read(back, out, in.error); },
        [&](tbasicimage* back) { fuzz__check(fuzz__samepixels(in.img, back)); });
  }
  return 0;
}
