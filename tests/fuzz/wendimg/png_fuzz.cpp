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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t depth = size > 0 ? fuzz__depth(data[size - 1]) : 32;
  tfuzzimage in(data, size, depth);
  const bool ok = png__read(in.img, in.s, in.error);
  const std::string& error = in.error;
  fuzz__check(ok || error == "Unknown format" || error == "Data corrupt" || error == "Unsupported format" ||
        error == "Out of memory" || error == "Task failed");
  fuzz__check(img__bits(in.img) == depth);
  if (ok) {
    std::string opts;
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return png__writeauto(in.img, out, opts, in.error); },
        [&](tbasicimage* back, tstr8* out) { return png__read(back, out, in.error); }, [](tbasicimage*) {});
  }
  return 0;
}
