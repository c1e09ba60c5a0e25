// The load dispatcher and its front ends over arbitrary bytes: detection, the zlib and base64
// layers, the number-list and data-URL front ends. A stand-in reader for every format code reads
// the whole data it is handed, so every path up to the readers runs; errors stay within the known
// texts and the image stays usable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

bool standin(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  const int64_t n = str__len64(data);
  uint32_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += str__gettext(data, i, 1)[0];
  error = "Data corrupt";
  return (sum & 1) && img__setsize(image, 3, 2);
}

const int started = [] {
  win__apistart();
  for (const char* code : {"ANI", "BMP", "WMF", "EMF", "CUR", "DIB", "GIF", "ICO", "IMG32", "JPG", "PBM", "PGM",
                           "PNG", "PNM", "PPM", "RLE6", "RLE8", "SAN", "TEA", "TEP", "TGA", "TJ32", "XBM"})
    img__setreader(code, standin);
  return 0;
}();

bool known(const std::string& e) {
  return e == "Task failed" || e == "Unknown format" || e == "Data corrupt" || e == "Out of memory";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  if (size > 65536) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tbasicimage* im = img__new24(2, 2);
  for (int workcopy = 0; workcopy < 2; ++workcopy) {
    tstr8* s = str__newtext(bytes);
    s->lock();
    std::string error;
    img__fromdataex(im, s, "", workcopy != 0, error);
    fuzz__check(known(error));
    fuzz__check(str__text(s) == bytes);  // the caller's data is never changed
    s->unlock();
    str__free(s);
    fuzz__check(img__bits(im) == 24 || workcopy == 0);
    fuzz__check(img__isdrawable(im));
  }
  std::string code;
  bool b64 = false;
  tstr9* s9 = str__new9();
  s9->settext(bytes);
  img__detectformat(s9, code, b64);
  str__free9(s9);
  std::string list;
  img__numberstobytes(bytes, list);
  fuzz__check(list.size() <= bytes.size());
  tstr8* t = str__newtext(bytes);
  t->lock();
  img__fromnumbers(im, t);
  img__fromdataurl(im, t);
  t->unlock();
  str__free(t);
  obj__freeandnil(im);
  return 0;
}
