// Metafile readers over arbitrary bytes: they end with success or one of their three failures, a
// failure leaves the caller's image as it was, and a placeable WMF that reads has its header's size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendimg/access.h"
#include "wendimg/wmf.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

bool knownerror(const std::string& e) { return e == "Task failed" || e == "Unknown format" || e == "Out of memory"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool emf : {false, true}) {
    tbasicimage* img = img__new(24, 3, 2);
    tstr8* s = str__newtext(bytes);
    std::string error;
    const bool ok = emf ? emf__read(img, s, error) : wmf__read(img, s, error);
    fuzz__check(img__bits(img) == 24);
    if (!ok) {
      fuzz__check(knownerror(error));
      fuzz__check(img__width(img) == 3 && img__height(img) == 2);
    } else if (!emf) {
      int64_t w = 0, h = 0;
      fuzz__check(wmf__headersize(bytes, w, h));
      fuzz__check(img__width(img) == w && img__height(img) == h);
    }
    fuzz__check(str__len64(s) == int64_t(size));
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  int64_t w = 0, h = 0;
  fuzz__check(wmf__headersize(bytes, w, h) == (size >= 22));
  fuzz__check(w >= 1 && h >= 1);
  return 0;
}
