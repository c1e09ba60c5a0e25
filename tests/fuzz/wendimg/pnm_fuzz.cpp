// Netpbm readers over arbitrary bytes: every reader ends with success or failure, a failure leaves the
// image as it was, and a success is written back in every form and read again at the same size (the
// PPM forms with the same pixels).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/pnm.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

using treader = bool (*)(tobjectex*, tstrvar, std::string&);
using twriter = bool (*)(tobjectex*, tstrvar, const std::string&, std::string&);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t depth = size % 3 == 0 ? 8 : size % 3 == 1 ? 24 : 32;
  const treader readers[] = {pnm__readppm, pnm__readpgm, pnm__readpbm, pnm__readpnm};
  const twriter writers[] = {pnm__writeppm, pnm__writepgm, pnm__writepbm, pnm__writepnm};
  const char* const ascii[] = {"ppm.ascii", "pgm.ascii", "pbm.ascii", "pnm.ascii"};
  for (int32_t k = 0; k < 4; ++k) {
    tbasicimage* img = img__new(depth, 1, 1);
    tstr8* s = str__newtext(bytes);
    std::string error;
    const bool ok = readers[k](img, s, error);
    fuzz__check(img__bits(img) == depth);
    fuzz__check(s->len64() == int64_t(size));
    if (!ok) {
      fuzz__check(img__width(img) == 1 && img__height(img) == 1);
      fuzz__check(error == "Unknown format" || error == "Out of memory" || error == "Task failed");
    }
    if (ok && int64_t(img__width(img)) * img__height(img) <= 65536) {
      for (int32_t w = 0; w < 4; ++w)
        for (const char* options : {"", ascii[w]})
          fuzz__roundtrip(
              img, depth, [&](tstr8* out) { return writers[w](img, out, options, error); },
              [&](tbasicimage* back, tstr8* out) { return readers[w](back, out, error); },
              [&](tbasicimage* back) { fuzz__check((w != 0 && w != 3) || fuzz__samepixels(img, back)); });
    }
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  return 0;
}
