// PNG reader over arbitrary bytes, into images of each depth: it ends with success or one of its
// error texts, and on success the image has the size the header gave. A successful read is written
// back and read again. The same bytes read in steps, handed over in blocks of a size the input picks,
// end the same way, with every block freed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
  {
    const size_t block = size > 0 ? size_t(data[0] % 61) + 1 : 1;
    std::vector<std::string> blocks;
    for (size_t at = 0; at < size; at += block)
      blocks.emplace_back(reinterpret_cast<const char*>(data) + at, std::min(block, size - at));
    tpngsteps steps;
    steps.slicebytes = 4096;
    std::string stepserror;
    if (steps.open(std::move(blocks), 64, stepserror)) {
      tbasicimage* small = img__new32(1, 1);
      int32_t r = 0;
      while ((r = steps.step(small, 0, stepserror)) == 0) {
      }
      fuzz__check(r == 1 || stepserror == "Data corrupt" || stepserror == "Out of memory" || stepserror == "Task failed");
      if (r == 1) fuzz__check(img__width(small) == steps.outwidth && img__height(small) == steps.outheight);
      obj__freeandnil(small);
    }
    fuzz__check(steps.held() == 0);
  }
  if (ok) {
    std::string opts;
    fuzz__roundtrip(
        in.img, depth, [&](tstr8* out) { return png__writeauto(in.img, out, opts, in.error); },
        [&](tbasicimage* back, tstr8* out) { return png__read(back, out, in.error); }, [](tbasicimage*) {});
  }
  return 0;
}
