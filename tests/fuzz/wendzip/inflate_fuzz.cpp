// Decompression of arbitrary bytes: it must end, stay within its output limit, agree between plain
// and paged strings and with zlib's own reader, and the lenient reading must extend the strict one.
// The input is also compressed and must read back unchanged.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

const int started = (win__apistart(), 0);
constexpr int64_t klimit = 1 << 20;

bool inflate8(const std::string& in, bool lenient, std::string& out) {
  tstr8* s = str__newtext(in);
  const bool ok = lenient ? zip__decompresspart(s, klimit) : zip__decompress(s, klimit);
  out = str__text(s);
  str__free(s);
  return ok;
}

bool inflate9(const std::string& in, std::string& out) {
  tstr9* s = str__new9();
  s->settext(in);
  const bool ok = zip__decompress(s, klimit);
  out = str__text(s);
  str__free9(s);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string strict, paged, lenient;
  const bool ok = inflate8(in, false, strict);
  if (inflate9(in, paged) != ok || paged != strict) std::abort();
  if (!ok && !strict.empty()) std::abort();  // a failure leaves the buffer empty
  if (static_cast<int64_t>(strict.size()) > klimit) std::abort();
  if (ok && size > 0) {
    // zlib reads the same bytes from the same stream (an empty buffer stays empty, as a success).
    std::string theirs(strict.size() + 1, '\0');
    uLongf n = static_cast<uLongf>(theirs.size());
    if (uncompress(reinterpret_cast<Bytef*>(theirs.data()), &n, data, static_cast<uLong>(size)) != Z_OK) std::abort();
    theirs.resize(n);
    if (theirs != strict) std::abort();
  }
  const bool lok = inflate8(in, true, lenient);
  if (ok && (!lok || lenient != strict)) std::abort();
  if (static_cast<int64_t>(lenient.size()) > klimit) std::abort();

  // Compression round trip.
  tstr8* s = str__newtext(in);
  if (!zip__compress(s)) std::abort();
  if (!zip__decompress(s, static_cast<int64_t>(size)) || str__text(s) != in) std::abort();
  str__free(s);
  return 0;
}
