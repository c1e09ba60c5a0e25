// Decompression of arbitrary bytes: it must end, stay within its output limit, agree between plain
// and paged strings, and give exactly what zlib's own streaming inflater gives from the same bytes
// (up to the end of the stream, or all that a cut stream yields), failing where zlib reports damage.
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

bool inflate8(const std::string& in, std::string& out) {
  tstr8* s = str__newtext(in);
  const bool ok = zip__decompress(s, klimit);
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

// zlib's reading of the bytes: 1 a complete stream, 0 a stream cut short, -1 damage; out holds
// what it inflated (at most one byte past the limit).
int theirs(const std::string& in, std::string& out) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int result = 0;
  for (;;) {
    Bytef chunk[4096];
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int r = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
    if (r == Z_STREAM_END) {
      result = 1;
      break;
    }
    if ((r != Z_OK && r != Z_BUF_ERROR) || static_cast<int64_t>(out.size()) > klimit) {
      result = -1;
      break;
    }
    if (z.avail_out != 0 && z.avail_in == 0) break;  // all input used: cut short
  }
  inflateEnd(&z);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string plain, paged, ref;
  const bool ok = inflate8(in, plain);
  if (inflate9(in, paged) != ok || paged != plain) std::abort();
  if (!ok && !plain.empty()) std::abort();  // a failure leaves the buffer empty
  if (static_cast<int64_t>(plain.size()) > klimit) std::abort();
  if (size > 0) {
    const int r = theirs(in, ref);
    if (ok != (r >= 0)) std::abort();
    if (ok && ref != plain) std::abort();
  }

  // Compression round trip.
  tstr8* s = str__newtext(in);
  if (!zip__compress(s)) std::abort();
  if (!zip__decompress(s, static_cast<int64_t>(size)) || str__text(s) != in) std::abort();
  str__free(s);
  return 0;
}
