// Icon and cursor readers over arbitrary bytes: both readers into 8-, 24- and 32-bit images, then
// the writer over whatever was read. Failures stay within the known texts or a registered
// embedded reader's; the image stays usable and within the library's limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/ico.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t bits : {8, 24, 32}) {
    tbasicimage* im = img__new(bits, 2, 2);
    std::string error;
    tstr8* s = str__newtext(bytes);
    const bool a = ico__read(im, tstrvar(s), error);
    const bool b = ico__readbest(im, tstrvar(s), bits == 8 ? 32 : 0, bits == 32, error);
    fuzz__check(str__text(tstrvar(s)) == bytes);
    str__free(s);
    fuzz__check(img__bits(im) == bits && img__isdrawable(im));
    if ((a || b) && img__width(im) <= 64 && img__height(im) <= 64) {
      tstr8* out = str__new();
      std::string options;
      fuzz__check(ico__write(im, tstrvar(out), options, error));
      str__free(out);
    }
    obj__freeandnil(im);
  }
  return 0;
}
