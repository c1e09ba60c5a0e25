// The chunked binary documents: the chunk primitives, the styled-text document "YRD1" and the full
// document "YWD1".
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "wenddoc/unidoc.h"
#include "wendfast/simd.h"
#include "wendfast/text.h"
#include "wendroot/fastvars.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/doctypes.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"

namespace {

// The header of the chunk at a 1-based position: its name, where its data lie (0-based) and how
// many of its bytes are there (a chunk cut short by the end of the data gives what it has), and the
// 1-based position after it by its stated length. False when the header is not whole or its length
// is negative (a reader must never step backwards).
bool chunkhead(tstr8* buffer, int64_t pos, std::string& name, int64_t& datapos, int64_t& datalen, int64_t& after) {
  // Positions are 1-based and offsets 0-based, so the eight header bytes of a chunk at pos lie at
  // offsets pos-1 to pos+6: four of name, then a four-byte length at pos+3. For pos 1 and a length
  // of 4, datapos is 8 and after is 13.
  name.clear();
  if (!buffer) return false;
  if (pos < 1) pos = 1;
  const int64_t n = buffer->len64();
  // Fewer than eight bytes left from pos is no whole header; at pos 1 a buffer of 7 bytes fails
  // and one of 8 passes.
  if (n < pos + 7) return false;
  const int32_t length = buffer->getint(pos + 3);
  if (length < 0) return false;
  name.assign(buffer->pchars() + pos - 1, 4);
  datapos = pos + 7;
  // Only the bytes really there are counted, while after keeps to the stated length. Past a chunk
  // cut short the next position is therefore beyond the end, and the next header read fails
  // instead of taking payload for a header. The sum is 64-bit, so the largest stated length cannot
  // overflow it.
  datalen = std::min<int64_t>(length, n - datapos);
  after = datapos + length + 1;
  return true;
}

std::string chunkname(const std::string& name) {
  // The header has room for exactly four name bytes: a longer name is cut and a shorter one filled
  // with blanks, "ab" becoming "ab" and two blanks.
  std::string n = name.substr(0, 4);
  n.resize(4, ' ');
  return n;
}

bool putheader(tstr8* buffer, const std::string& name, int64_t length) {
  // The length field is a signed 32-bit number and a negative one is refused on reading, so a
  // longer payload is turned down before a byte is written.
  if (length > INT32_MAX) return false;
  return buffer->addtext(chunkname(name)) && buffer->addint(int32_t(length));
}

// A name read from a file, without the control bytes that would break the line forms it is written
// into later.
std::string cleanname(const std::string& name) {
  std::string s;
  s.reserve(name.size());
  // The cast to unsigned keeps bytes 128 to 255, which a signed char would make negative and so
  // drop with the control bytes.
  for (char c : name)
    if (static_cast<uint8_t>(c) >= 32 && c != 127) s += c;
  return s;
}

// The "data" chunk's interleaved character, low and high style bytes of n characters into their
// three planes. With AVX2 (and so SSSE3) at hand, 48 bytes at a time: plane p's byte j is byte
// 3j + p of the 48, taken from each of the three 16-byte blocks by one shuffle.
struct tsplitmasks {
  // The 16-byte alignment is required by the aligned loads in splitplanes16 and joinplanes16. The
  // split table is indexed plane, source block, byte; the join table output block, source plane,
  // byte.
  alignas(16) int8_t m[3][3][16];
};
constexpr tsplitmasks makesplitmasks() {
  tsplitmasks t{};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 16; ++j) {
        // For plane 0 and j = 6, b is 18: byte 2 of block 1. The masks for blocks 0 and 2 get -128
        // at that place, which makes the byte shuffle write zero there.
        const int b = 3 * j + p;
        t.m[p][k][j] = b / 16 == k ? int8_t(b % 16) : int8_t(-128);
      }
  return t;
}
constexpr tsplitmasks splitmasks = makesplitmasks();

#if defined(__x86_64__)
// Returns how many characters were done, the largest multiple of 16 not above n; the caller does
// the rest. It may be called only after fd__hasavx2 has said yes, since it is compiled for that
// instruction set whatever the rest of the file is built for. Each round reads exactly 48 bytes,
// so nothing past 3n is touched.
__attribute__((target("avx2"))) int64_t splitplanes16(const uint8_t* d, uint8_t* c, uint8_t* l, uint8_t* h,
                                                      int64_t n) {
  __m128i m[3][3];
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k) m[p][k] = _mm_load_si128(reinterpret_cast<const __m128i*>(splitmasks.m[p][k]));
  uint8_t* const out[3] = {c, l, h};
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8_t* q = d + 3 * i;
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32));
    for (int p = 0; p < 3; ++p) {
      // Each output byte comes from one block and is zero in the other two shuffles, so OR puts
      // the three together without mixing values.
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b0, m[p][0]), _mm_shuffle_epi8(b1, m[p][1])),
                                     _mm_shuffle_epi8(b2, m[p][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[p] + i), v);
    }
  }
  return i;
}
#endif

// The inverse: n characters with their low and high style bytes interleaved into d. Output block k's
// byte j is plane (16k + j) mod 3's byte (16k + j) div 3.
constexpr tsplitmasks makejoinmasks() {
  tsplitmasks t{};
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < 3; ++p)
      for (int j = 0; j < 16; ++j) {
        // For output block 1 and j = 0, b is 16: 16 mod 3 is 1 and 16 div 3 is 5, so the byte is
        // the low style byte of character 5, just where splitplanes looks for it (3 * 5 + 1).
        const int b = 16 * k + j;
        t.m[k][p][j] = b % 3 == p ? int8_t(b / 3) : int8_t(-128);
      }
  return t;
}
constexpr tsplitmasks joinmasks = makejoinmasks();

#if defined(__x86_64__)
// The same contract as splitplanes16: AVX2 must have been checked, and the count done is returned.
// Here d needs room for 3n bytes, as each round stores three full 16-byte blocks.
__attribute__((target("avx2"))) int64_t joinplanes16(uint8_t* d, const uint8_t* c, const uint8_t* l, const uint8_t* h,
                                                     int64_t n) {
  __m128i m[3][3];
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < 3; ++p) m[k][p] = _mm_load_si128(reinterpret_cast<const __m128i*>(joinmasks.m[k][p]));
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i));
    const __m128i vh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    for (int k = 0; k < 3; ++k) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vc, m[k][0]), _mm_shuffle_epi8(vl, m[k][1])),
                                     _mm_shuffle_epi8(vh, m[k][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i + 16 * k), v);
    }
  }
  return i;
}
#endif

void joinplanes(uint8_t* d, const uint8_t* c, const uint8_t* l, const uint8_t* h, int64_t n) {
  // The plain loop carries on from where the vector part stopped: of 20 characters the first 16 go
  // by shuffles and the last 4 singly, or all 20 singly without AVX2.
  int64_t i = 0;
#if defined(__x86_64__)
  if (fd__hasavx2()) i = joinplanes16(d, c, l, h, n);
#endif
  for (; i < n; ++i) {
    d[3 * i] = c[i];
    d[3 * i + 1] = l[i];
    d[3 * i + 2] = h[i];
  }
}

// How many characters from c[0] on (1 to 16) share its style bytes and its kind (picture, text or
// control), so that a walk over the characters can take a run of one style in a step; 1 when
// fewer than 16 are left.
int64_t likerun(const uint8_t* c, const uint8_t* l, const uint8_t* h, int64_t left) {
#if defined(__SSE2__)
  // The loads take 16 bytes from each plane, so near the end the walk falls back to single steps
  // rather than read beyond the planes.
  if (left >= 16) {
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
    const __m128i vh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
    const __m128i picture = _mm_cmpeq_epi8(vc, _mm_setzero_si128());
    // Text is tab, line feed or anything from 32 up. SSE2 has no unsigned "not less than" for
    // bytes, so a byte passes when the larger of it and 32 is the byte itself: 200 stays 200 and
    // passes, 13 becomes 32 and fails.
    const __m128i text = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(vc, _mm_set1_epi8(9)), _mm_cmpeq_epi8(vc, _mm_set1_epi8(10))),
        _mm_cmpeq_epi8(_mm_max_epu8(vc, _mm_set1_epi8(32)), vc));
    const int first = ttextcore::charkind(c[0]);
    // A control character is one that is in neither mask, so when the first character is a control
    // both masks must be 0. Comparing each mask with the first character's value covers the three
    // kinds with two tests.
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(vl, _mm_set1_epi8(char(l[0]))), _mm_cmpeq_epi8(vh, _mm_set1_epi8(char(h[0])))),
        _mm_and_si128(_mm_cmpeq_epi8(picture, _mm_set1_epi8(char(first == 2 ? -1 : 0))),
                      _mm_cmpeq_epi8(text, _mm_set1_epi8(char(first == 1 ? -1 : 0)))));
    // Bits are set where a character differs, so the lowest set bit is the run length: 0x0020
    // gives 5. The first character must match itself for the answer to be at least 1, which rests
    // on charkind and the masks above agreeing; were they to part, the run would be 0 and the loop
    // in writeywd would stand still.
    const uint32_t differ = uint32_t(_mm_movemask_epi8(same)) ^ 0xFFFFu;
    return differ ? __builtin_ctz(differ) : 16;
  }
#endif
  (void)c, (void)l, (void)h, (void)left;
  return 1;
}

void splitplanes(const uint8_t* d, uint8_t* c, uint8_t* l, uint8_t* h, int64_t n) {
  // d must hold 3n bytes and each plane n bytes; readywd gets n by whole division, so an odd byte
  // or two at the end of a cut chunk is not looked at.
  int64_t i = 0;
#if defined(__x86_64__)
  if (fd__hasavx2()) i = splitplanes16(d, c, l, h, n);
#endif
  for (; i < n; ++i) {
    c[i] = d[3 * i];
    l[i] = d[3 * i + 1];
    h[i] = d[3 * i + 2];
  }
}

}  // namespace

// ---- Chunk primitives ----------------------------------------------------------------------------

bool ttextcore::putchunk(tstr8* buffer, const std::string& name, tstr8* data) {
  if (!buffer) return false;
  // No name or no data object means nothing to write and counts as success. An empty data object
  // is different: it gives a chunk of length 0, which is how the marker chunks such as "list" and
  // "end!" are made.
  if (name.empty() || !data) return true;
  const int64_t n = data->len64();
  // When adding the payload fails the header is already in the buffer, so after a false answer the
  // buffer holds a partial chunk.
  return putheader(buffer, name, n) && (n == 0 || buffer->addbuf(data->pbytes(), n));
}

bool ttextcore::putchunktext(tstr8* buffer, const std::string& name, const std::string& text) {
  if (!buffer) return false;
  if (name.empty()) return true;
  return putheader(buffer, name, int64_t(text.size())) && (text.empty() || buffer->addtext(text));
}

bool ttextcore::putchunkint(tstr8* buffer, const std::string& name, int32_t value) {
  if (!buffer) return false;
  if (name.empty()) return true;
  // Twelve bytes in all: name, a length of 4, and the value.
  return putheader(buffer, name, 4) && buffer->addint(value);
}

bool ttextcore::getchunk(int64_t& pos, tstr8* buffer, std::string& name, tstr8* data) {
  name.clear();
  if (!data || !buffer) return false;
  // This comes before the buffer is read, so data and buffer must be two different objects. On
  // failure data stays empty.
  data->clear();
  if (pos < 1) pos = 1;
  int64_t at = 0, length = 0, after = 0;
  if (!chunkhead(buffer, pos, name, at, length, after)) return false;
  if (length > 0) data->addbuf(buffer->pbytes() + at, length);
  // The position moves on only after a chunk was found, so a caller can repeat the call until it
  // answers false. A chunk cut short still answers true with the bytes it has; the call after it
  // then fails.
  pos = after;
  return true;
}

bool ttextcore::getchunktext(int64_t& pos, tstr8* buffer, std::string& name, std::string& text) {
  text.clear();
  tstr8* data = str__new();
  const bool ok = getchunk(pos, buffer, name, data);
  if (ok) text = data->text();
  obj__freeandnil(data);
  return ok;
}

bool ttextcore::acceptsheader(tstr8* source, const std::string& format) {
  std::string name;
  int64_t at = 0, length = 0, after = 0;
  // Only the name of the first chunk is looked at, in any letter case; whether the chunks after it
  // are in order is found out by the reader.
  if (format == "yrd" || format == "ywd")
    return chunkhead(source, 1, name, at, length, after) && txt__equalnocase(name, format == "yrd" ? "YRD1" : "YWD1");
  if (format == "udoc") {
    // The first line alone, up to a carriage return or line feed, must be the format's name. An
    // empty source gives an empty line and is refused.
    const char* p = source->pchars();
    const int64_t n = source->len64();
    int64_t e = 0;
    while (e < n && p[e] != 13 && p[e] != 10) ++e;
    return txt__equalnocase(std::string(p ? p : "", size_t(e)), "unidoc1.0");
  }
  // The length test comes first, so a source shorter than the five characters sought is refused
  // before the compare.
  if (format == "rtf") return source->len64() >= 5 && source->comparemem("{\\rtf", 4, 0, 0, 4, false);
  // Nothing reads these.
  if (format == "pdf" || format == "md") return false;
  // Other format names are accepted whatever the content.
  return true;
}

// ---- "YRD1" ------------------------------------------------------------------------------------------

void ttextcore::writeyrd(ttextio* io) {
  tstr8* out = io->data;
  const uint8_t* cp = chars->pbytes();
  // The document font and first colour come from the range's first text character.
  int32_t firstpos = 0;
  for (int32_t p = io->first; p <= io->last && !firstpos; ++p)
    if (charkind(cp[p - 1]) == 1) firstpos = p;
  // These stand when the range has no text character, only pictures or controls.
  std::string fontname = "courier new";
  int32_t fontsize = scaledsize(7, 12), color1 = 0;
  if (firstpos) {
    const ttextinfo& s = styles[slotat(firstpos)];
    fontname = s.fontname;
    fontsize = s.size;
    color1 = s.color;
    docfont(fontname, fontsize);
  }
  // The format holds two font colours, so the second is the first one met in the range that
  // differs from color1: a text colour, or else a highlight that is neither color1 nor the page
  // colour. Later colours are lost: with text in 0, 128 and 65280, both others read back as 128.
  // With no second colour, 255 is written, the same value readyrd falls back to.
  int32_t color2 = 255;
  for (int32_t p = io->first; p <= io->last; ++p) {
    if (charkind(cp[p - 1]) != 1) continue;
    const ttextinfo& s = styles[slotat(p)];
    if (s.color != color1) {
      color2 = s.color;
      break;
    }
    if (s.highlight != text__nocolor && s.highlight != color1 && s.highlight != pagecolor) {
      color2 = s.highlight;
      break;
    }
  }
  tfastvars* v = io->info;
  v->clear();
  v->setbool("landscape", false);
  v->setbool("systemscheme", false);
  v->setint("wrapstyle", docwidthpx != viewwidth ? 2 : 1);
  v->settext("fontname", cleanname(fontname));
  v->setint("fontsize", fontsize);
  v->setint("fontcolor", color1 & 0xFFFFFF);
  v->setint("fontcolor2", color2 & 0xFFFFFF);
  v->setint("fontstyle", 0);
  v->setint("bgcolor", pagecolor & 0xFFFFFF);
  if (linespacing > 1) v->setint("linespacing", linespacing);
  tstr8* infotext = v->astext();
  // The text and one style byte per character, of the text characters only.
  tstr8* text = io->worka;
  tstr8* styl = io->workb;
  // Both start at the full range length and are cut to k afterwards, since pictures and controls
  // are left out. They grow in step, so byte i of one belongs to byte i of the other.
  text->setlen(io->count);
  styl->setlen(io->count);
  uint8_t* ot = text->pbytes();
  uint8_t* os = styl->pbytes();
  int64_t k = 0;
  for (int32_t p = io->first; p <= io->last; ++p) {
    if (charkind(cp[p - 1]) != 1) continue;
    const ttextinfo& s = styles[slotat(p)];
    // One bit each: 1 bold, 2 italic, 4 underline, 8 strikeout, 16 highlighted, 32 second colour.
    // Bold underlined text in the second colour gives 1 + 4 + 32 = 37. The highlight's own colour
    // is not kept; readyrd derives it from bits 16 and 32.
    uint8_t b = (s.bold ? 1 : 0) | (s.italic ? 2 : 0) | (s.underline ? 4 : 0) | (s.strikeout ? 8 : 0);
    if (s.highlight != text__nocolor && s.highlight != pagecolor) b |= 16;
    if (s.color != color1) b |= 32;
    ot[k] = cp[p - 1];
    os[k] = b;
    ++k;
  }
  text->setlen(k);
  styl->setlen(k);
  tstr8* empty = io->workc;
  empty->clear();
  // readyrd takes the chunks strictly in this order, so a chunk moved or put in between would end
  // its reading early. The chain stops at the first chunk that cannot be added.
  const bool ok = infotext && putchunk(out, "YRD1", empty) && putchunk(out, "info", infotext) &&
                  putchunk(out, "font", empty) && putchunk(out, "text", text) && putchunk(out, "styl", styl);
  (void)ok;
  obj__freeandnil(infotext);
}

void ttextcore::readyrd(ttextio* io) {
  tstr8* src = io->data;
  std::string name;
  int64_t pos = 1, at = 0, length = 0, after = 0;
  // Each chunk in its place, or the reading ends there.
  const auto next = [&](const char* expected) {
    // On a match, at and length describe the chunk's data and pos moves past it. They are
    // overwritten by the next call, so the data must be copied out before asking for another
    // chunk.
    if (!chunkhead(src, pos, name, at, length, after) || !txt__equalnocase(name, expected)) return false;
    pos = after;
    return true;
  };
  if (!next("YRD1") || !next("info")) return;
  tfastvars* v = io->info;
  {
    tstr8* infotext = io->workc;
    infotext->clear();
    infotext->addbuf(src->pbytes() + at, length);
    v->fromtext(infotext);
  }
  // A setting that is absent or empty takes the fallback, so an info chunk with nothing in it
  // still gives a usable font and colours.
  const auto value = [&](const char* key, const std::string& fallback) {
    const std::string t = v->gettext(key);
    return t.empty() ? fallback : t;
  };
  const std::string fontname = cleanname(value("fontname", "$fontname"));
  const int32_t fontsize = doc__clampfontsize(num__texttoint(value("fontsize", "12")));
  const int32_t fontcolor = num__texttoint(value("fontcolor", "0"));
  const int32_t fontcolor2 = num__texttoint(value("fontcolor2", "255"));
  const int32_t bgcolor = num__texttoint(value("bgcolor", num__inttotext(0xFFFFFF)));
  // Set before the text is looked for, so a document that ends after its info chunk still hands
  // over its colours.
  io->hascolors = true;
  io->fontcolor = fontcolor;
  io->fontcolor2 = fontcolor2;
  io->bgcolor = bgcolor;
  io->haspagecolor = true;
  io->pagecolor = bgcolor;
  if (!next("font") || !next("text")) return;
  tstr8* text = io->chars;
  text->clear();
  text->addbuf(src->pbytes() + at, length);
  tstr8* styl = io->worka;
  styl->clear();
  // The style chunk may be missing; every character then counts as style 0, plain text in the
  // first colour.
  if (next("styl")) styl->addbuf(src->pbytes() + at, length);
  // Control characters go, with their style bytes; a missing style byte counts 0.
  const int64_t n = text->len64();
  const int64_t sn = styl->len64();
  // Brought to the text's length so that both can be packed in place; k never passes i, so no byte
  // is overwritten before it is read. The old length sn still tells which style bytes came from
  // the file.
  styl->setlen(n);
  uint8_t* t = text->pbytes();
  uint8_t* s = styl->pbytes();
  int64_t k = 0;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = t[i];
    // Byte 0 must go too, as it would stand for a picture and this format carries none. The bytes
    // 65, 13, 10, 66 become 65, 10, 66, and the style byte of the 13 goes with it.
    if (c != 9 && c != 10 && c < 32) continue;
    t[k] = c;
    s[k] = i < sn ? s[i] : 0;
    ++k;
  }
  text->setlen(k);
  styl->setlen(k);
  if (k == 0) return;
  io->lo->setlen(k);
  io->hi->setlen(k);
  uint8_t* lo = io->lo->pbytes();
  uint8_t* hi = io->hi->pbytes();
  // One entry for each combination of the six style bits, filled at first use, so the style is
  // looked up once per combination and not once per character.
  int32_t slots[64];
  for (int32_t& x : slots) x = -1;
  for (int64_t i = 0; i < k; ++i) {
    // At level 0 the styles of the file are ignored and everything is plain; otherwise the two
    // unused high bits are dropped, which keeps the index below 64.
    const uint8_t b = level == 0 ? 0 : (s[i] & 63);
    if (slots[b] < 0) {
      const bool lit = (b & 16) != 0, second = (b & 32) != 0;
      // Highlighted text is shown reversed: the letters take the page colour and the highlight the
      // font colour. A byte of 48 (16 + 32) gives letters in bgcolor on fontcolor2; 32 alone gives
      // letters in fontcolor2 with no highlight.
      const int32_t color = lit ? bgcolor : second ? fontcolor2 : fontcolor;
      const int32_t high = lit ? (second ? fontcolor2 : fontcolor) : text__nocolor;
      slots[b] = style(true, fontname, fontsize, color, high, text__nocolor, b & 1, b & 2, b & 4, b & 8, 0);
    }
    // A slot number is kept in two bytes, low and high: slot 300 is stored as 44 and 1.
    lo[i] = static_cast<uint8_t>(slots[b] & 255);
    hi[i] = static_cast<uint8_t>(slots[b] >> 8);
  }
}

// ---- "YWD1" ------------------------------------------------------------------------------------------

void ttextcore::writeywd(ttextio* io) {
  tstr8* out = io->data;
  tstr8* empty = io->workc;
  empty->clear();
  tfastvars* v = io->info;
  v->clear();
  v->setbool("landscape", landscape != 0);
  v->setbool("systemscheme", false);
  v->setint("wrapstyle", num__clamp(wrapmode, 0, 3));
  v->setint("bgcolor", pagecolor & 0xFFFFFF);
  tstr8* infotext = v->astext();
  bool ok = infotext && putchunk(out, "YWD1", empty) && putchunk(out, "info", infotext);
  obj__freeandnil(infotext);
  if (!ok) return;
  // "data": the three planes interleaved, written straight into the target.
  const int64_t count = io->count;
  // Three bytes a character, so a range of more than 715827882 characters does not fit the length
  // field and the writing ends here.
  if (!putheader(out, "data", count * 3)) return;
  const int64_t at = out->len64();
  if (!out->setlen(at + count * 3)) return;
  // The range is given in 1-based positions, hence the -1 on each plane.
  joinplanes(out->pbytes() + at, chars->pbytes() + io->first - 1, stylelo->pbytes() + io->first - 1,
             stylehi->pbytes() + io->first - 1, count);
  if (!putchunk(out, "list", empty)) return;
  // Text styles and pictures have separate tables with their own numbering, so slot 5 may be
  // needed twice, as "t5" and as "i5", and each use has its own mark.
  bool stylewritten[text__slots] = {};
  bool imagewritten[text__slots] = {};
  const uint8_t* cp = chars->pbytes();
  const uint8_t* lo = stylelo->pbytes();
  const uint8_t* hi = stylehi->pbytes();
  // Read in place, a run of one style at a time: only a run's first character can be the first of
  // its slot.
  for (int32_t p = io->first; p <= io->last; p += int32_t(likerun(cp + p - 1, lo + p - 1, hi + p - 1,
                                                                   int64_t(io->last) - p + 1))) {
    const uint8_t c = cp[p - 1];
    // These kinds must stay the same as those likerun tells apart, because the loop skips the rest
    // of a run without looking at it.
    const int32_t kind = c == 0 ? 2 : (c == 9 || c == 10 || c >= 32) ? 1 : 0;
    // Two style bytes can name slots up to 65535, so the number is held within the tables.
    const int32_t slot = std::min(hi[p - 1] * 256 + lo[p - 1], text__slots - 1);
    if (kind == 1 && !stylewritten[slot]) {
      stylewritten[slot] = true;
      const ttextinfo& s = styles[slot];
      // One whole byte per attribute: bold with underline is 1 + 65536 = 65537. readywd takes any
      // non-zero byte as on.
      const int32_t flags = (s.bold ? 1 : 0) | (s.italic ? 1 << 8 : 0) | (s.underline ? 1 << 16 : 0) |
                            (s.strikeout ? 1 << 24 : 0);
      ok = putchunktext(out, "begi", "t" + num__inttotext(slot)) && putchunkint(out, "_tid", s.fontentry) &&
           putchunkint(out, "_brc", s.color2) && putchunkint(out, "_bkc", s.highlight) &&
           putchunkint(out, "_fcl", s.color) && putchunkint(out, "_fsz", s.size) && putchunkint(out, "_fsy", flags) &&
           putchunkint(out, "_fs2", num__clamp(s.align, 0, 2)) && putchunktext(out, "_fnm", s.fontname) &&
           putchunk(out, "end!", empty);
    } else if (kind == 2 && !imagewritten[slot]) {
      imagewritten[slot] = true;
      const ttextimage& im = images[slot];
      // A picture without data still gets its block with an empty "_imd", so the reader can tell
      // it from one whose block was lost.
      ok = putchunktext(out, "begi", "i" + num__inttotext(slot)) && putchunk(out, "_imd", im.data ? im.data : empty) &&
           putchunktext(out, "_scl", im.scale ? "1" : "0") && putchunk(out, "end!", empty);
    }
    if (!ok) return;
  }
  // Reached only when every block went in; readywd takes this chunk as the sign that the list is
  // whole.
  putchunk(out, "lise", empty);
}

void ttextcore::readywd(ttextio* io) {
  tstr8* src = io->data;
  std::string name;
  int64_t pos = 1, at = 0, length = 0, after = 0;
  const auto next = [&](const char* expected) {
    if (!chunkhead(src, pos, name, at, length, after) || !txt__equalnocase(name, expected)) return false;
    pos = after;
    return true;
  };
  if (!next("YWD1") || !next("info")) return;
  {
    tfastvars* v = io->info;
    tstr8* infotext = io->workc;
    infotext->clear();
    infotext->addbuf(src->pbytes() + at, length);
    v->fromtext(infotext);
    const auto value = [&](const char* key, const std::string& fallback) {
      const std::string t = v->gettext(key);
      return t.empty() ? fallback : t;
    };
    io->haslayout = io->haspagecolor = true;
    io->landscape = num__texttobool(v->gettext("landscape")) ? 1 : 0;
    io->wrapmode = num__clamp(num__texttoint(value("wrapstyle", "1")), 0, 3);
    io->pagecolor = num__texttoint(value("bgcolor", num__inttotext(0xFFFFFF)));
  }
  if (!next("data")) return;
  // Whole characters only: a data chunk cut to 100 bytes gives 33 characters and the last byte is
  // dropped.
  const int64_t n = length / 3;
  if (!io->chars->setlen(n) || !io->lo->setlen(n) || !io->hi->setlen(n)) return;
  splitplanes(src->pbytes() + at, io->chars->pbytes(), io->lo->pbytes(), io->hi->pbytes(), n);
  // Each slot starts out mapped to itself and is changed only by a block that lands elsewhere, so
  // slots without a block do not prevent the quick return below.
  int32_t stylemap[text__slots], imagemap[text__slots];
  for (int32_t i = 0; i < text__slots; ++i) stylemap[i] = imagemap[i] = i;
  // Of a file cut short, the slots whose blocks came.
  bool complete = false;
  bool stylegiven[text__slots] = {}, imagegiven[text__slots] = {};
  char kind = 0;
  int32_t fileslot = 0;
  ttextinfo b;
  tstr8* imd = io->workb;
  // Run at every "begi", so a property missing from one block takes its default and not the value
  // left by the block before.
  const auto reset = [&]() {
    b = ttextinfo();
    b.color = 0;
    b.highlight = b.color2 = text__nocolor;
    b.size = scaledsize(7, 12);
    b.fontname = "$fontname";
    imd->clear();
  };
  reset();
  bool blocks = next("list");
  // Each header moves the position on by at least eight bytes, so the loop ends even on damaged
  // data. Names not handled below are passed over. When there was no "list" chunk the loop is
  // skipped and complete stays false.
  while (blocks && chunkhead(src, pos, name, at, length, after)) {
    pos = after;
    if (name == "lise") {
      complete = true;
      break;
    }
    const uint8_t* d = src->pbytes() + at;
    // A payload under four bytes counts as 0, so the number is never read past the chunk's end.
    const int32_t value = length >= 4 ? src->getint(at) : 0;
    if (name == "begi") {
      const std::string t(reinterpret_cast<const char*>(d), size_t(length));
      kind = t.empty() ? 0 : t[0];
      // The text after the kind letter is the slot in the file, "t12" being text style 12; it is
      // clamped because it indexes the maps.
      fileslot = num__clamp(num__texttoint(t.substr(t.empty() ? 0 : 1)), 0, text__slots - 1);
      reset();
    } else if (name == "_brc") {
      // How much of a style is taken depends on level: colours and size need level 2, while the
      // attributes, alignment and font name need 1. At level 0 a block gives the defaults set by
      // reset.
      if (level == 2) b.color2 = value;
    } else if (name == "_bkc") {
      if (level == 2) b.highlight = value;
    } else if (name == "_fcl") {
      if (level == 2) b.color = value;
    } else if (name == "_fsz") {
      if (level == 2) b.size = doc__clampfontsize(value);
    } else if (name == "_fsy") {
      const uint32_t u = static_cast<uint32_t>(value);
      const bool on = level >= 1;
      b.bold = on && (u & 0xFF);
      b.italic = on && ((u >> 8) & 0xFF);
      b.underline = on && ((u >> 16) & 0xFF);
      b.strikeout = on && ((u >> 24) & 0xFF);
    } else if (name == "_fs2") {
      b.align = static_cast<uint8_t>(level >= 1 ? num__clamp(value & 0xFF, 0, 2) : 0);
    } else if (name == "_fnm") {
      if (level >= 1) {
        b.fontname = cleanname(std::string(reinterpret_cast<const char*>(d), size_t(length)));
        if (b.fontname.empty()) b.fontname = "$fontname";
      }
    } else if (name == "_imd") {
      imd->clear();
      // A picture beyond what the image library would decode is left out.
      if (length <= unidoc__maximagebytes) imd->addbuf(d, length);
    } else if (name == "end!") {
      if (kind == 't') {
        // The style may get another slot number here than in the file, and the map records which.
        // If a slot's block comes twice, the later one counts.
        stylemap[fileslot] = style(true, b.fontname, b.size, b.color, b.highlight, b.color2, b.bold, b.italic,
                                   b.underline, b.strikeout, b.align);
        stylegiven[fileslot] = true;
      } else if (kind == 'i') {
        imagemap[fileslot] = addimage(imd, -1);
        imagegiven[fileslot] = true;
      }
      imd->clear();
    }
  }
  // Read whole, with every slot of the file landing on the same slot here, the characters stand as
  // they were read.
  bool same = complete;
  for (int32_t i = 0; same && i < text__slots; ++i) same = stylemap[i] == i && imagemap[i] == i;
  if (same) return;
  // A file cut short keeps its characters: text whose slot's block is missing takes the typing
  // style, and a picture whose data is missing takes no room and shows nothing.
  int32_t plain = -1;
  uint8_t* c = io->chars->pbytes();
  uint8_t* l = io->lo->pbytes();
  uint8_t* h = io->hi->pbytes();
  for (int64_t i = 0; i < n; ++i) {
    // Read in place: this walks every character.
    const uint8_t ch = c[i];
    const int32_t k = ch == 0 ? 2 : (ch == 9 || ch == 10 || ch >= 32) ? 1 : 0;
    if (k == 0) continue;
    // The same clamp as in writeywd, so a character finds the block that was written for it.
    const int32_t slot = std::min(l[i] + 256 * h[i], text__slots - 1);
    int32_t mapped = k == 1 ? stylemap[slot] : imagemap[slot];
    if (!complete && !(k == 1 ? stylegiven[slot] : imagegiven[slot])) {
      // The typing style is asked for only when a character first needs it and then used for the
      // rest.
      if (plain < 0) plain = defaultstyle();
      mapped = plain;
      // Byte 1 is a control character, so the place no longer refers to a picture slot while the
      // character count stays the same.
      if (k == 2) c[i] = 1;
    }
    if (mapped != slot) {
      // The new slot goes back as low and high byte: a file slot 7 that landed on 260 becomes 4
      // and 1.
      l[i] = static_cast<uint8_t>(mapped & 255);
      h[i] = static_cast<uint8_t>(mapped >> 8);
    }
  }
}
