// Background style texts from the settings file: the input's first line is read as a style's stored
// values, the rest as a picture spec that is parsed and, when small, drawn. Every value must stay in
// its range and a drawn picture must have the size its spec text asked for.
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendfast/frame.h"
#include "wendgui/backstyles.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendroot/obj.h"
#include "wendroot/vars8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fd__start();
    img__start();
    back__buildstyles();
    return true;
  }();
  (void)ready;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const std::string values = input.substr(0, nl), spec = nl == std::string::npos ? "" : input.substr(nl + 1);

  const int32_t index = size > 0 ? data[0] % back__count() : 0;
  tvars8* store = vars__new(0);
  store->put("sysback." + back__style(index)->name, values);
  back__readstyle(index, store, true);
  for (int32_t type = 0; type < back__valuecount; ++type) {
    bool adjustable = false;
    int32_t current = 0, def = 0, lo = 0, hi = 0;
    fuzz__check(back__slotvalue(type, index, adjustable, current, def) && back__valuerange(type, lo, hi));
    fuzz__check(current >= lo && current <= hi && (adjustable || current == def));
  }
  obj__freeandnil(store);

  const tbackspec s = back__parsespec(spec);
  fuzz__check(s.j >= 1);
  if (s.w >= 1 && s.h >= 1 && int64_t(s.w) * s.h <= 4096) {
    trawimage* im = img__newraw32(1, 1);
    const bool drawn = back__renderspec(im, spec);
    fuzz__check(!drawn || (img__width(im) == s.w && img__height(im) == s.h));
    obj__freeandnil(im);
  }
  return 0;
}
