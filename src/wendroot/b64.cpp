/*
 * Turns bytes into base64 text and back. The two plain-text functions do the conversion; the
 * byte-string routines hold both arguments, read the source, convert it in a separate string and
 * only then replace the destination. Decoding looks up each byte in a table that gives its 6-bit
 * value, the end mark or a skip mark.
 */
#include "wendroot/b64.h"

#include <string>

#include "wendroot/str.h"

namespace {

constexpr char kalpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kend = 64;   // "="
constexpr uint8_t kskip = 65;  // any byte outside the alphabet

struct dectable {
  uint8_t v[256];
  dectable() {
    // Every byte starts as skipped, then the 64 letters and "=" overwrite their own places, so
    // this loop has to come first.
    for (int i = 0; i < 256; ++i) v[i] = kskip;
    for (uint8_t i = 0; i < 64; ++i) v[static_cast<uint8_t>(kalpha[i])] = i;
    v[static_cast<uint8_t>('=')] = kend;
  }
};

const dectable& dec() {
  static const dectable t;
  return t;
}

void putbreak(std::string& out, bool cr, bool lf) {
  if (cr) out += '\r';
  if (lf) out += '\n';
}

}  // namespace

std::string b64__encodetext(const std::string& in, int32_t linelen, bool cr, bool lf, bool finalbreak) {
  if (linelen < 0) linelen = 0;
  std::string out;
  const size_t n = in.size();
  if (n == 0) return out;
  const size_t chars = (n + 2) / 3 * 4;
  const size_t lines = linelen > 0 ? chars / static_cast<size_t>(linelen) + 1 : 0;
  out.reserve(chars + lines * 2);
  int32_t counter = 0;
  for (size_t i = 0; i < n; i += 3) {
    const size_t k = n - i < 3 ? n - i : 3;
    const uint32_t b0 = static_cast<uint8_t>(in[i]);
    const uint32_t b1 = k > 1 ? static_cast<uint8_t>(in[i + 1]) : 0;
    const uint32_t b2 = k > 2 ? static_cast<uint8_t>(in[i + 2]) : 0;
    // Three bytes form 24 bits that are cut into four 6-bit indexes. "Ma" gives 0x4D6100, hence
    // 19, 22 and 4, and with the padding "TWE=".
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    const char quad[4] = {kalpha[(v >> 18) & 63], kalpha[(v >> 12) & 63], k > 1 ? kalpha[(v >> 6) & 63] : '=',
                          k > 2 ? kalpha[v & 63] : '='};
    out.append(quad, 4);
    if (linelen > 0) {
      counter += 4;
      // The count grows by whole groups, so a linelen of 10 breaks after 12 characters.
      if (counter >= linelen) {
        putbreak(out, cr, lf);
        counter = 0;
      }
    }
  }
  // The counter is 0 here when the last line was full and already has its break, or when linelen
  // is 0, so finalbreak adds nothing in either case.
  if (counter > 0 && finalbreak) putbreak(out, cr, lf);
  return out;
}

std::string b64__decodetext(const std::string& in, int64_t start) {
  const uint8_t* t = dec().v;
  const int64_t n = static_cast<int64_t>(in.size());
  int64_t i = start < 1 ? 0 : start - 1;
  std::string out;
  if (i < n) out.reserve(static_cast<size_t>((n - i) / 4 * 3 + 3));
  // A new group starts only while the position is before the last byte.
  while (i < n - 1) {
    uint32_t v = 0;
    int cnt = 0;
    bool stop = false;
    while (i < n && cnt < 4) {
      const uint8_t d = t[static_cast<uint8_t>(in[static_cast<size_t>(i++)])];
      if (d < 64) {
        v = (v << 6) | d;
        ++cnt;
      } else if (d == kend) {
        stop = true;
        break;
      }
    }
    if (cnt > 0) {
      // Missing characters count as zero bits. "TQ" collects 19 and 16, which shifted by 12 make
      // 0x4D0000, and the top byte is "M".
      v <<= 6 * (4 - cnt);  // the collected bits at the top of 24
      out += static_cast<char>((v >> 16) & 0xFF);
      if (cnt >= 3) out += static_cast<char>((v >> 8) & 0xFF);
      if (cnt == 4) out += static_cast<char>(v & 0xFF);
    }
    if (stop) break;
  }
  return out;
}

// Replaces the destination's bytes with the result; a string that cannot take it is left empty.
static bool putwhole(tstrbase* dst, const std::string& out) {
  // An empty result is a success, for example when the decoded text holds no alphabet characters.
  if (out.empty()) {
    dst->clear();
    return true;
  }
  // The length is compared too, so a string that took only part of the bytes counts as a failure
  // and is emptied.
  if (dst->settext(out) && dst->len64() == static_cast<int64_t>(out.size())) return true;
  dst->clear();
  return false;
}

bool b64__encode(tstrvar source, tstrvar dest, int32_t, int32_t linelen, bool cr, bool lf, bool finalbreak) {
  tstrhold hs(source);
  tstrhold hd(dest);
  tstrbase* src = source.str();
  tstrbase* dst = dest.str();
  if (!src || !dst) return false;
  try {
    // The source is read whole first, so source and destination may be one string.
    const std::string out = b64__encodetext(src->text(), linelen, cr, lf, finalbreak);
    return putwhole(dst, out);
  } catch (...) {
    dst->clear();
    return false;
  }
}

bool b64__decodefrom(tstrvar source, tstrvar dest, int64_t start) {
  tstrhold hs(source);
  tstrhold hd(dest);
  tstrbase* src = source.str();
  tstrbase* dst = dest.str();
  if (!src || !dst) return false;
  try {
    // Decoding finishes before the destination is written, which lets both arguments name one
    // string.
    const std::string out = b64__decodetext(src->text(), start);
    return putwhole(dst, out);
  } catch (...) {
    dst->clear();
    return false;
  }
}

bool b64__decode(tstrvar source, tstrvar dest) { return b64__decodefrom(source, dest, 1); }
