/*
 * Converts clipboard content between the block forms Windows programs expect and the forms used by
 * X11 programs. Incoming UTF-8 text has file names mapped first, is then decoded to code points
 * and ends as a 1252 block; outgoing text is cut at its zero byte, converted and given LF line
 * ends. HTML gains or loses its header of byte offsets. The picture conversions all rely on
 * dibbitsoffset to check the header and find the rows. No state is kept between calls, and the
 * conversions that can fail return false with an empty result.
 */
#include "platform/user32/clipboard_convert.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/pathmap.h"

namespace {

// CRLF (and a lone CR) to LF.
std::string tolf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Code points to a text block: 1252 bytes, CRLF line ends, a zero byte at the end. Zero
// characters end the text, as they would for every reader of the block.
std::string totext(const std::u32string& u) {
  std::string out;
  out.reserve(u.size() + u.size() / 16 + 1);
  for (size_t i = 0; i < u.size(); ++i) {
    uint32_t c = u[i];
    if (c == 0) break;
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < u.size() && u[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      unsigned char b;
      out += plat__unicodeto1252(c, b) ? (char)b : '?';
    }
  }
  out += '\0';
  return out;
}

// UTF-8 to code points; a byte that starts no valid sequence is taken as Latin-1.
std::u32string decodeutf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = (unsigned char)s[i];
    // The leading bits give the length: 110 starts two bytes, 1110 three, 11110 four. A stray
    // continuation byte gets 0 and is refused. C3 A9 has length 2 and gives (3 << 6) | 0x29 =
    // 0xE9.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char d = (unsigned char)s[i + k];
      if ((d & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (d & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
    // below the least value of 0x80 for two bytes.
    if (ok && (u < least[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))) ok = false;
    if (!ok) {
      // Only one byte is used up, so decoding picks up again at the next byte and a valid sequence
      // there is not lost.
      out += (char32_t)c;
      ++i;
    } else {
      out += (char32_t)u;
      i += (size_t)len;
    }
  }
  return out;
}

// Reads little-endian byte by byte, so neither the host's byte order nor alignment matters. The
// caller must have checked that four bytes lie at the offset.
uint32_t rd32(const std::string& s, size_t at) {
  const unsigned char* p = (const unsigned char*)s.data() + at;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t rd16(const std::string& s, size_t at) {
  const unsigned char* p = (const unsigned char*)s.data() + at;
  return (uint16_t)(p[0] | (p[1] << 8));
}
void put32le(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += (char)((v >> (8 * i)) & 0xFF);
}
// PNG stores its numbers big-endian, unlike BMP.
void put32be(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += (char)((v >> (8 * i)) & 0xFF);
}

// Where the rows of a DIB start: after the info header, the colour masks of a 40-byte
// BI_BITFIELDS header and the palette. Zero when the header does not fit the data.
size_t dibbitsoffset(const std::string& dib) {
  if (dib.size() < 12) return 0;
  uint32_t hs = rd32(dib, 0);
  if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124) return 0;
  if (dib.size() < hs) return 0;
  uint64_t off = hs;
  if (hs == 12) {
    uint16_t bits = rd16(dib, 10);
    // Palette entries of the 12-byte header take 3 bytes: at 8 bits that is 768, so the rows start
    // at 780.
    if (bits <= 8) off += 3ull << bits;
  } else {
    uint16_t bits = rd16(dib, 14);
    uint32_t comp = rd32(dib, 16);
    uint32_t used = rd32(dib, 32);
    // Only the 40-byte header has its masks after it, three or four of them; longer headers hold
    // them inside and need nothing added.
    if (hs == 40 && (comp == 3 || comp == 6)) off += comp == 3 ? 12 : 16;
    // A colour count of zero means a full palette at up to 8 bits. With a 40-byte header and 8
    // bits the rows start at 40 + 256 * 4 = 1064.
    uint64_t colours = used ? used : (bits <= 8 ? (1ull << bits) : 0);
    if (colours > 256) colours = 256;
    off += colours * 4;
  }
  return off <= dib.size() ? (size_t)off : 0;
}

// Lowest set bit and width of a colour mask (for reading BITFIELDS pixels).
void maskshift(uint32_t m, int& shift, uint32_t& max) {
  shift = 0;
  max = 0;
  if (!m) return;
  while (!(m & 1)) {
    m >>= 1;
    ++shift;
  }
  // After the shift the mask itself is the channel's largest value: 0xF800 gives shift 11 and max
  // 31.
  max = m;
}
uint8_t takechannel(uint32_t px, uint32_t mask, int shift, uint32_t max) {
  if (!mask || !max) return 0;
  uint32_t v = (px & mask) >> shift;
  // Scales to 0..255 and rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
  return (uint8_t)((v * 255 + max / 2) / max);
}

void pngchunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  put32be(out, (uint32_t)data.size());
  std::string body(type, 4);
  body += data;
  out += body;
  put32be(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}

}  // namespace

// A global block can be larger than its text, so what follows the first zero is not text. A block
// without a zero is taken whole.
std::string clipconv__cutatzero(const std::string& block) {
  size_t z = block.find('\0');
  return z == std::string::npos ? block : block.substr(0, z);
}

std::string clipconv__texttoutf8(const std::string& block) { return tolf(plat__1252toutf8(clipconv__cutatzero(block))); }

std::string clipconv__texttolatin1(const std::string& block) {
  std::string s = tolf(clipconv__cutatzero(block));
  for (auto& c : s) {
    uint32_t u = plat__1252tounicode((unsigned char)c);
    // 1252 places characters such as the euro sign (U+20AC) at 0x80 to 0x9F, where Latin-1 has
    // only control codes; these become '?'.
    c = u < 0x100 && !(u >= 0x80 && u < 0xA0) ? (char)u : '?';
  }
  return s;
}

namespace {

// The Linux path a text line names when it is an absolute path or a file:// address ("file:///p"
// or "file://localhost/p", with %XX escapes); empty otherwise.
std::string linepath(std::string_view line) {
  if (line.size() > 4096 || line.find('\0') != std::string_view::npos) return {};
  if (!line.empty() && line[0] == '/') return std::string(line);
  constexpr std::string_view scheme = "file://";
  if (line.size() <= scheme.size() || line.compare(0, scheme.size(), scheme) != 0) return {};
  std::string_view rest = line.substr(scheme.size());
  if (rest.compare(0, 9, "localhost") == 0) rest.remove_prefix(9);
  // After the optional "localhost" a slash must follow, so an address that names another host is
  // refused here.
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An incomplete or malformed escape is kept as it stands: "a%20b" becomes "a b", but "a%2" is
    // unchanged.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit((unsigned char)rest[i + 1]) &&
        std::isxdigit((unsigned char)rest[i + 2])) {
      const char hex[3] = {rest[i + 1], rest[i + 2], 0};
      const char c = (char)std::strtol(hex, nullptr, 16);
      // An escaped zero would end the path early in stat and name a different file, so the whole
      // line is refused.
      if (c == 0) return {};
      out += c;
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

// Lines that name existing files by their Linux paths or file:// addresses, as the Windows paths
// of those files (1252 written as UTF-8 again, for the conversion that follows).
std::string withwinpaths(const std::string& utf8) {
  // Both forms that linepath knows contain a slash, so text without one needs no file lookups.
  if (utf8.find('/') == std::string::npos) return utf8;
  std::string out;
  out.reserve(utf8.size());
  size_t at = 0;
  // The test is <= so that the empty piece after a final line feed is handled too; it adds
  // nothing, and the number of line ends stays the same.
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    std::string_view line(utf8.data() + at, end - at);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    const std::string p = linepath(line);
    struct stat st;
    // Only a path that exists is replaced, so ordinary text that happens to start with a slash
    // passes through unchanged.
    if (!p.empty() && ::stat(p.c_str(), &st) == 0) {
      out += plat__1252toutf8(plat__pathtowin(p));
      if (cr) out += '\r';
    } else {
      out.append(utf8, at, end - at);
    }
    if (end < utf8.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string clipconv__utf8totext(const std::string& utf8) { return totext(decodeutf8(withwinpaths(utf8))); }

std::string clipconv__latin1totext(const std::string& latin1) {
  std::u32string u;
  u.reserve(latin1.size());
  // The unsigned type matters: 0xE9 must become U+00E9 and not be sign-extended. Latin-1 bytes
  // equal their code points.
  for (unsigned char c : latin1) u += (char32_t)c;
  return totext(u);
}

bool clipconv__htmlstrip(const std::string& fragment, std::string& html) {
  html.clear();
  // The header is "Key:value" lines before the HTML starts; the offsets count from byte 0.
  auto number = [&](const char* key, int64_t& v) {
    size_t at = fragment.find(key);
    if (at == std::string::npos || at > 1024) return false;
    at += std::strlen(key);
    v = 0;
    bool any = false;
    // The bound on v stops a long run of digits before it can overflow.
    while (at < fragment.size() && fragment[at] >= '0' && fragment[at] <= '9' && v < (1ll << 40)) {
      v = v * 10 + (fragment[at++] - '0');
      any = true;
    }
    return any;
  };
  int64_t start = 0, end = 0;
  std::string body = clipconv__cutatzero(fragment);
  // StartHTML may be given as -1 when there is no context. The minus sign is no digit, so number
  // fails and the fragment offsets are used instead.
  if (!number("StartHTML:", start) || !number("EndHTML:", end)) {
    if (!number("StartFragment:", start) || !number("EndFragment:", end)) return false;
  }
  if (start < 0 || end < start || (uint64_t)end > body.size()) {
    if (start >= 0 && (uint64_t)start <= body.size())
      end = (int64_t)body.size();  // an end past the data: take what is there
    else
      return false;
  }
  html = body.substr((size_t)start, (size_t)(end - start));
  return true;
}

std::string clipconv__htmlwrap(const std::string& in) {
  std::string html = in;
  // UTF-16 with a byte-order mark, as some programs send it, becomes UTF-8.
  if (html.size() >= 2 && ((unsigned char)html[0] == 0xFF && (unsigned char)html[1] == 0xFE)) {
    std::string u8;
    for (size_t i = 2; i + 1 < html.size(); i += 2) {
      uint32_t u = (unsigned char)html[i] | ((unsigned char)html[i + 1] << 8);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < html.size()) {
        uint32_t lo = (unsigned char)html[i + 2] | ((unsigned char)html[i + 3] << 8);
        if (lo >= 0xDC00 && lo < 0xE000) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      plat__pututf8(u8, u);
    }
    html = u8;
  } else if (html.size() >= 3 && html.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    html.erase(0, 3);
  }
  // The cut must come after the UTF-16 conversion, because there every ASCII character carries a
  // zero byte.
  html = clipconv__cutatzero(html);
  static const char* form =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
  char head[160];
  // A first pass with zeros measures the header. Each offset is padded to ten digits, so the real
  // values fill the same length.
  size_t headlen = (size_t)std::snprintf(head, sizeof head, form, (size_t)0, (size_t)0, (size_t)0, (size_t)0);
  const std::string pre = "<html><body>\r\n<!--StartFragment-->", post = "<!--EndFragment-->\r\n</body></html>";
  // The header is 105 bytes and pre is 34, so the fragment starts at 139; five bytes of HTML end
  // it at 144, and the 34 bytes of post put EndHTML at 178.
  size_t starthtml = headlen, startfrag = headlen + pre.size(), endfrag = startfrag + html.size(),
         endhtml = endfrag + post.size();
  std::snprintf(head, sizeof head, form, starthtml, endhtml, startfrag, endfrag);
  std::string out = head;
  out += pre;
  out += html;
  out += post;
  out += '\0';
  return out;
}

// Puts a 14-byte file header before the DIB: the mark, the total size, a zero field and the offset
// of the rows. For 24 bits with a 40-byte header and no palette that offset is 54.
bool clipconv__dibtobmp(const std::string& dib, std::string& bmp) {
  bmp.clear();
  size_t off = dibbitsoffset(dib);
  if (!off) return false;
  uint64_t total = 14ull + dib.size();
  // The size field of the file header has 32 bits.
  if (total > 0xFFFFFFFFull) return false;
  bmp = "BM";
  put32le(bmp, (uint32_t)total);
  put32le(bmp, 0);
  put32le(bmp, (uint32_t)(14 + off));
  bmp += dib;
  return true;
}

bool clipconv__bmptodib(const std::string& bmp, std::string& dib) {
  dib.clear();
  if (bmp.size() < 14 + 12 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  dib = bmp.substr(14);
  if (!dibbitsoffset(dib)) {
    dib.clear();
    return false;
  }
  return true;
}

bool clipconv__dibtopng(const std::string& dib, std::string& png) {
  png.clear();
  size_t off = dibbitsoffset(dib);
  if (!off || dib.size() < 40) return false;
  uint32_t hs = rd32(dib, 0);
  if (hs < 40) return false;
  int64_t w = (int32_t)rd32(dib, 4), h = (int32_t)rd32(dib, 8);
  uint16_t bits = rd16(dib, 14);
  uint32_t comp = rd32(dib, 16);
  bool topdown = h < 0;
  // A negative height marks rows stored top first. h has 64 bits, so even the lowest 32-bit value
  // can be negated.
  if (topdown) h = -h;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  if (bits != 24 && bits != 32) return false;
  if (comp != 0 && !(comp == 3 && bits == 32)) return false;
  // These masks apply to uncompressed pixels. With am at zero the fourth byte of a 32-bit pixel is
  // ignored and the picture is opaque.
  uint32_t rm = 0x00FF0000, gm = 0x0000FF00, bm = 0x000000FF, am = 0;
  if (comp == 3) {
    const size_t at = 40;  // the masks follow a 40-byte header and sit inside longer ones
    if (dib.size() < at + 12) return false;
    rm = rd32(dib, at);
    gm = rd32(dib, at + 4);
    bm = rd32(dib, at + 8);
    if (hs >= 56 && dib.size() >= 56) am = rd32(dib, 52);
  }
  // Rows are padded to four bytes: three pixels of 24 bits are 72 bits, which gives 12 bytes.
  uint64_t stride = ((uint64_t)w * bits + 31) / 32 * 4;
  // This one check covers the pixel reads below, which test no bounds themselves.
  if (off + stride * (uint64_t)h > dib.size()) return false;
  int rs, gs, bs, as;
  uint32_t rx, gx, bx, ax;
  maskshift(rm, rs, rx);
  maskshift(gm, gs, gx);
  maskshift(bm, bs, bx);
  maskshift(am, as, ax);
  bool alpha = am != 0;
  if (alpha) {  // all alpha zero: the writer meant an opaque picture
    bool any = false;
    // An alpha mask is set only for 32-bit pixels, so stepping by four bytes is right here.
    for (int64_t y = 0; y < h && !any; ++y)
      for (int64_t x = 0; x < w; ++x)
        if (rd32(dib, off + (size_t)(y * stride + x * 4)) & am) {
          any = true;
          break;
        }
    alpha = any;
  }
  const size_t channels = alpha ? 4 : 3;
  std::vector<unsigned char> raw((size_t)h * ((size_t)w * channels + 1));
  unsigned char* o = raw.data();
  for (int64_t y = 0; y < h; ++y) {
    // PNG wants the top row first, so a bottom-up DIB is read from its last stored row.
    int64_t src = topdown ? y : h - 1 - y;
    const unsigned char* row = (const unsigned char*)dib.data() + off + (size_t)(src * stride);
    *o++ = 0;  // filter: none
    for (int64_t x = 0; x < w; ++x) {
      if (bits == 24) {
        const unsigned char* p = row + x * 3;
        // DIB pixels are stored blue, green, red and PNG wants red first.
        o[0] = p[2];
        o[1] = p[1];
        o[2] = p[0];
      } else {
        const unsigned char* p = row + x * 4;
        uint32_t px = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
        o[0] = takechannel(px, rm, rs, rx);
        o[1] = takechannel(px, gm, gs, gx);
        o[2] = takechannel(px, bm, bs, bx);
        if (alpha) o[3] = takechannel(px, am, as, ax);
      }
      o += channels;
    }
  }
  uLongf zlen = compressBound((uLong)raw.size());
  std::string z(zlen, '\0');
  if (compress2((Bytef*)z.data(), &zlen, raw.data(), (uLong)raw.size(), 6) != Z_OK) return false;
  // compressBound gave an upper limit; compress2 has set zlen to the real length.
  z.resize(zlen);
  std::string ihdr;
  put32be(ihdr, (uint32_t)w);
  put32be(ihdr, (uint32_t)h);
  ihdr += (char)8;
  // Colour type 6 is RGB with alpha and 2 is plain RGB; it has to agree with the channels written
  // above.
  ihdr += (char)(alpha ? 6 : 2);
  ihdr += std::string(3, '\0');
  png = "\x89PNG\r\n\x1A\n";
  pngchunk(png, "IHDR", ihdr);
  pngchunk(png, "IDAT", z);
  pngchunk(png, "IEND", "");
  return true;
}
