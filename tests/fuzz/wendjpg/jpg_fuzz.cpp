// The JPEG reader over arbitrary bytes, into 8-, 24- and 32-bit images: it answers with one of the
// known error texts or a picture of the size the header gave, never a crash, a hang or a leak.
// Decoded pictures are encoded again, which must always succeed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendimg/access.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

bool known(const std::string& e) {
  return e == "Task failed" || e == "Data corrupt" || e == "Out of memory" || e == "Unsupported format";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  if (size == 0) return 0;
  // The first byte picks the depth; the rest is the file.
  const int32_t bits = data[0] % 3 == 0 ? 8 : (data[0] % 3 == 1 ? 24 : 32);
  tstr8* s = str__new();
  str__addbuf(s, data + 1, static_cast<int64_t>(size - 1));
  tbasicimage* im = img__new(bits, 2, 2);
  std::string err;
  if (jpg__read(im, s, "", err)) {
    fuzz__check(img__bits(im) == bits && img__width(im) >= 1 && img__height(im) >= 1);
    fuzz__check(im->ai.count == 1 && im->ai.cellwidth == uint32_t(img__width(im)));
    if (int64_t(img__width(im)) * img__height(im) <= 4096 * 4096) {
      tstr8* out = str__new();
      fuzz__check(jpg__encode(out, im, 30) && str__len64(out) > 0);
      str__free(out);
    }
  } else {
    fuzz__check(known(err));
  }
  obj__freeandnil(im);
  str__free(s);
  return 0;
}
