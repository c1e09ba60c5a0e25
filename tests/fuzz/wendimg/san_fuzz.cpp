// SAN reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the animation record describes cells inside the picture. A successful
// read is written back and read again at the same size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/san.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  tfuzzimage in(data, size, depth);
  const bool ok = san__read(in.img, in.s, in.error);
  const std::string& error = in.error;
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Task failed");
  fuzz__check(img__bits(in.img) == depth);
  if (ok) {
    const tanimationinformation& ai = in.img->ai;
    fuzz__check(ai.count >= 1 && ai.cellwidth >= 1 && int64_t(ai.cellwidth) * ai.count <= img__width(in.img));
    fuzz__check(ai.cellheight == uint32_t(img__height(in.img)));
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return san__write(in.img, out, in.error); },
        [&](tbasicimage* back, tstr8* out) { return san__read(back, out, in.error); },
        [&](tbasicimage* back) { fuzz__check(back->ai.count == ai.count); });
  }
  return 0;
}
