// The universal document's text forms: "unidoc1.0" (7-bit lines of tagged values) and plain UTF-8,
// and its conversions to and from the text engine.
#include <cstring>

#include "wenddoc/codepage.h"
#include "wenddoc/docbytes.h"
#include "wenddoc/rtf.h"
#include "wenddoc/unidoc.h"
#include "wendio/sniff.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendshell/wproc.h"

namespace {

// Turns a universal document into text and back: the tagged "unidoc1.0" lines, plain UTF-8, and
// hand-offs to the RTF reader and the text engine. The tagged reader takes lines in any order,
// gathers fonts, images and cells by slot number, and settles images only after the last line. The
// writers first clamp the range, then walk the cells and collect output in a tappender, which
// passes it to the target in large pieces. Methods with an error argument set it to this text up
// front and leave it there on success, so only the return value tells the outcome.
const char kFailed[] = "Task failed";
const char kHex[] = "0123456789abcdef";
constexpr int32_t kImageLine = 900;  // hexadecimal digits per "j" line

// The 8 lower-case hex digits of a value's four bytes, lowest byte first (0x1FFFFFFF: ffffff1f).
std::string hex8(int32_t value) {
  // Shifting an unsigned copy keeps the result well defined for colours whose top byte makes the
  // int32_t negative.
  const uint32_t v = static_cast<uint32_t>(value);
  std::string s(8, '0');
  for (int32_t i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(v >> (8 * i));
    s[2 * i] = kHex[b >> 4];
    s[2 * i + 1] = kHex[b & 15];
  }
  return s;
}

void hexinto(const uint8_t* p, size_t n, std::string& out) {
  out.reserve(out.size() + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
}

// A colour value: the text followed by "AAAAAAAA", its first eight digits the four bytes lowest first.
int32_t colorvalue(const std::string& value) { return num__hextoint32le(value + "AAAAAAAA"); }

// Hex digits 0-9, A-Z and a-z count 0..35; other bytes are skipped; pairs high then low; an odd last
// digit is dropped.
void hexdecodeappend(const uint8_t* p, size_t n, tstr8* out) {
  // Each call decodes by itself and appends to what the image already holds, so successive "j"
  // lines build up one picture. An odd digit at the end of one line is never paired with the first
  // digit of the next.
  std::string bytes;
  bytes.reserve(n / 2);
  num__hexdecodeinto(p, n, bytes);
  out->addtext(bytes);
}

// Without the control bytes a name from a file may carry (they would break the line forms it is
// written into later).
std::string cleanname(const std::string& name) {
  // The test in the loop casts to unsigned, since where char is signed the bytes 128..255 would
  // compare as negative and accented Windows-1252 letters would be lost with the control bytes.
  std::string s;
  s.reserve(name.size());
  for (char c : name)
    if (static_cast<uint8_t>(c) >= 32 && c != 127) s += c;
  return s;
}

// Appends a text to a target byte string in large pieces.
class tappender {
 public:
  explicit tappender(tstrbase* t) : t_(t) {}
  // Writes what is left when a writer is left early, but the result goes nowhere. The writers
  // therefore end with "return out.flush()", after which this call finds an empty buffer.
  ~tappender() { flush(); }
  void line(const std::string& s) {
    buf_ += s;
    buf_ += "\r\n";
    if (buf_.size() >= kFlush) flush();
  }
  // Lets a caller build long lines in place without a temporary string. The reference stays good
  // across flushes, because flush empties the same string object; the caller has to call
  // maybeflush itself.
  std::string& raw() { return buf_; }
  void maybeflush() {
    if (buf_.size() >= kFlush) flush();
  }
  bool flush() {
    if (!buf_.empty()) {
      // addtext stands first so that it still runs after an earlier piece has failed, while ok_,
      // once false, stays false to the end.
      ok_ = t_->addtext(buf_) && ok_;
      buf_.clear();
    }
    return ok_;
  }

 private:
  // A threshold, not a cap: the buffer is tested after an append, so it can pass 1,048,576 bytes
  // by the length of the last piece.
  static constexpr size_t kFlush = 1 << 20;
  tstrbase* t_;
  std::string buf_;
  bool ok_ = true;
};

}  // namespace

// ---- "unidoc1.0" ------------------------------------------------------------------------------------

bool tunidoc::readudoc(tstrvar source, std::string& error) {
  error = kFailed;
  // Emptied before the source is even held, so a source that cannot be held also leaves an empty
  // document.
  clear();
  try {
    tdocbytes src(source);
    if (!src.ok()) return false;
    const uint8_t* p = src.p;
    const int64_t n = src.n;
    // Set once for a slot and never reset during the read. Without it, the "j" lines after the one
    // that broke the limit would fit into the emptied data again and leave the tail of a picture.
    bool oversize[unidoc__slots] = {};
    int64_t pos = 0;
    bool first = true;
    std::string text;
    while (pos < n) {
      // One line: CR LF, LF CR, a lone CR and a lone LF each end it.
      int64_t e = pos;
      while (e < n && p[e] != 13 && p[e] != 10) ++e;
      const uint8_t* line = p + pos;
      const int64_t len = e - pos;
      pos = e;
      if (pos < n) {
        // A second line-end byte is taken only when it differs from the first: CR LF is one end,
        // CR CR is two, the second closing an empty line.
        const uint8_t c = p[pos++];
        if (pos < n && (p[pos] == 13 || p[pos] == 10) && p[pos] != c) ++pos;
      }
      if (first) {
        first = false;
        // The whole first line has to match, so an empty line or a leading space before the mark
        // fails the read.
        if (!txt__equalnocase(std::string(reinterpret_cast<const char*>(line), size_t(len)), "unidoc1.0")) {
          clear();
          return false;
        }
        continue;
      }
      if (len < 1) continue;
      const uint8_t tag = line[0];
      // Lines with another first byte are passed over, which is how the "//" remarks of writeudoc
      // are ignored.
      if (tag != 'm' && tag != 'f' && tag != 'j' && tag != 't' && tag != 'i') continue;
      if (tag == 'j') {
        // Image lines are decoded straight from the source bytes, before the copy into text that
        // other tags need. For "j3_ffd8" the underscore is at 2, the slot text is "3", and 7 - 2 -
        // 1 = 4 digits give two bytes. Without an underscore there are no digits to add.
        const void* u = std::memchr(line, '_', size_t(len));
        const int64_t us = u ? static_cast<const uint8_t*>(u) - line : len;
        const int32_t slot = num__clamp(
            num__texttoint(u ? std::string(reinterpret_cast<const char*>(line) + 1, size_t(us - 1)) : std::string()), 0,
            lmax);
        if (!images[slot].used) prepareimage(slot);
        tunidoc_image& im = images[slot];
        const int64_t digits = u ? len - us - 1 : 0;
        if (oversize[slot] || !im.data) continue;
        // Tested before decoding. Half the digit count is the most the line can yield, as skipped
        // bytes only lower it, so the data cannot grow past the limit.
        if (im.data->len64() + digits / 2 > unidoc__maximagebytes) {
          // Beyond what the image library would decode: the slot is dropped at the end.
          oversize[slot] = true;
          im.data->clear();
          continue;
        }
        if (digits > 0) hexdecodeappend(line + us + 1, size_t(digits), im.data);
        continue;
      }
      text.assign(reinterpret_cast<const char*>(line) + 1, size_t(len - 1));
      if (tag == 'i') {
        addcode(0, true, num__clamp(num__texttoint(text), 0, lmax));
        continue;
      }
      // The fields come off from the left: "f3_size_12" has lost its tag, then splits into slot
      // "3" and rest "size_12", and below into name "size" and value "12".
      std::string slottext, rest, name, value;
      // A line without "_" has neither a slot nor a value.
      if (!txt__splitat(text, '_', slottext, rest)) slottext.clear(), rest.clear();
      const int32_t slot = num__clamp(num__texttoint(slottext), 0, lmax);
      if (tag == 't') {
        // For "t0_65" this is 65, the letter A in font slot 0. A code outside 0..0x10FFFF adds no
        // cell.
        const int32_t code = num__texttoint(rest);
        if (code >= 0 && code <= 0x10FFFF) addcode(code, false, slot);
        continue;
      }
      if (!txt__splitat(rest, '_', name, value)) {
        name = rest;
        value.clear();
      }
      // The slot number of an "m" line has no effect, since these values belong to the document as
      // a whole. Unknown names are ignored.
      if (tag == 'm') {
        if (name == "orientation")
          miscrec.orientation = num__clamp(num__texttoint(value), 0, 1);
        else if (name == "bgcolor")
          miscrec.bgcolor = colorvalue(value);
        else if (name == "wrapstyle")
          miscrec.wrapstyle = num__clamp(num__texttoint(value), 0, 3);
        else if (name == "linespacing")
          miscrec.linespacing = num__clamp(num__texttoint(value), 0, 3);
        else if (name == "buildnumber")
          buildnumber = num__max(num__texttoint(value), 0);
        else if (name == "systemscheme")
          systemscheme = num__texttobool(value);
        continue;
      }
      // "f": every line marks its slot in use.
      tunidoc_font& f = fonts[slot];
      f.used = true;
      if (name == "name") {
        std::string n1252;
        // The name travels as hex digits of UTF-8 and is kept as Windows-1252. Control bytes go
        // before the trim, so that a space hidden behind one is at the edge when the trim runs; a
        // name with nothing left becomes "arial".
        cp__utf8tocp1252text2(txt__fromhex(value), n1252);
        f.name = txt__trim(cleanname(n1252));
        if (f.name.empty()) f.name = "arial";
      } else if (name == "size") {
        f.size = num__clamp(num__texttoint(value), 4, 1000);
      } else if (name == "align") {
        f.align = num__clamp(num__texttoint(value), 0, 2);
      } else if (name == "color") {
        f.color = colorvalue(value);
      } else if (name == "bgcolor") {
        f.bgcolor = colorvalue(value);
      } else if (name == "brcolor") {
        f.brcolor = colorvalue(value);
      } else if (name == "bold") {
        f.bold = num__texttobool(value);
      } else if (name == "italic") {
        f.italic = num__texttobool(value);
      } else if (name == "underline") {
        f.underline = num__texttobool(value);
      } else if (name == "strikeout") {
        f.strikeout = num__texttobool(value);
      } else if (name == "highlight") {
        f.highlight = num__texttobool(value);
      }
    }
    if (first) return false;  // no first line at all
    // An image's kind is taken from its complete bytes, not from the "//image.format" remark, so
    // this has to wait until the last "j" line. A slot that is oversize, has no data or is not
    // recognised as an image is freed.
    for (int32_t i = 0; i < unidoc__slots; ++i) {
      tunidoc_image& im = images[i];
      if (!im.used) continue;
      std::string code;
      if (!oversize[i] && im.data) io__sniff(im.data, code);
      if (!oversize[i] && io__isimageext(code))
        im.format = code;
      else
        freeimage(i);
    }
    // Both calls wait for the end of the input, because a cell may come before or after the lines
    // that fill its slot.
    dropunused();
    takelastfont();
    return true;
  } catch (...) {
    return false;
  }
}

bool tunidoc::writeudoc(tstrvar target, int32_t from, int32_t to, std::string& error) {
  error = kFailed;
  tstrhold hold(target);
  if (!hold.held()) return false;
  try {
    tstrbase* t = target.str();
    t->clear();
    // Both ends are inclusive. An empty document gives 0..-1, so the loops do not run and only the
    // header part is written. With 10 cells, 50..60 becomes 9..9: a start past the end falls back
    // to the last cell.
    from = num__max(num__min(from, count - 1), 0);
    to = num__max(num__min(to, count - 1), -1);
    // A first pass over the range marks the slots its cells use, so that a partial save carries
    // only the fonts and images it needs.
    bool fontseen[unidoc__slots] = {};
    bool imageseen[unidoc__slots] = {};
    int32_t code = 0, slot = 0;
    bool picture = false;
    for (int32_t i = from; i <= to; ++i) {
      charat(i, code, picture, slot);
      (picture ? imageseen : fontseen)[slot] = true;
    }
    tappender out(t);
    // This has to be the very first line, as readudoc refuses the text otherwise.
    out.line("unidoc1.0");
    out.line("//document container for images, unicode text, and basic formatting in 7-bit ascii text");
    out.line("");
    out.line("//misc");
    out.line("m0_orientation_" + num__inttotext(miscrec.orientation));
    out.line("m0_bgcolor_" + hex8(miscrec.bgcolor));
    out.line("m0_wrapstyle_" + num__inttotext(miscrec.wrapstyle));
    out.line("m0_linespacing_" + num__inttotext(miscrec.linespacing));
    out.line("m0_buildnumber_" + num__inttotext(buildnumber));
    out.line(std::string("m0_systemscheme_") + (systemscheme ? "1" : "0"));
    const std::string range = " (0.." + num__inttotext(lmax) + ")";
    for (int32_t i = 0; i < unidoc__slots; ++i) {
      if (!fontseen[i] || !fonts[i].used) continue;
      const tunidoc_font& f = fonts[i];
      const std::string p = "f" + num__inttotext(i) + "_";
      std::string utf8, hexname;
      // Hex keeps the name within 7-bit text and free of underscores, which separate the fields:
      // "arial" is written as 617269616c.
      cp__cp1252toutf8textbom(f.name, false, utf8);
      hexinto(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), hexname);
      const auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
      out.line("");
      out.line("//font.slot: " + num__inttotext(i) + range);
      out.line(p + "name_" + hexname);
      out.line(p + "size_" + num__inttotext(f.size));
      out.line(p + "align_" + num__inttotext(f.align));
      out.line(p + "color_" + hex8(f.color));
      out.line(p + "bgcolor_" + hex8(f.bgcolor));
      out.line(p + "brcolor_" + hex8(f.brcolor));
      out.line(p + "bold_" + flag(f.bold));
      out.line(p + "italic_" + flag(f.italic));
      out.line(p + "underline_" + flag(f.underline));
      out.line(p + "strikeout_" + flag(f.strikeout));
      out.line(p + "highlight_" + flag(f.highlight));
    }
    for (int32_t i = 0; i < unidoc__slots; ++i) {
      const tunidoc_image& im = images[i];
      if (!imageseen[i] || !im.used) continue;
      std::string format;
      tstr8* data = im.data;
      // The format is found again from the data, for the remark line only.
      if (data) io__sniff(data, format);
      out.line("");
      out.line("//image.slot: " + num__inttotext(i) + range);
      out.line("//image.format: " + format);
      const std::string head = "j" + num__inttotext(i) + "_";
      const uint8_t* d = im.data ? im.data->pbytes() : nullptr;
      const int64_t dn = im.data ? im.data->len64() : 0;
      // Steps of 450 bytes give up to 900 digits a line: 1000 bytes make lines of 450, 450 and 100
      // bytes. Each line holds whole bytes, which the line-by-line decoding in readudoc relies on.
      for (int64_t at = 0; at < dn; at += kImageLine / 2) {
        std::string& raw = out.raw();
        raw += head;
        hexinto(d + at, size_t(num__min64(kImageLine / 2, dn - at)), raw);
        raw += "\r\n";
        out.maybeflush();
      }
    }
    out.line("");
    out.line("//document body");
    // One line per cell, in document order: "t0_65" for a character with its font slot, "i2" for a
    // picture, which has no code.
    std::string& raw = out.raw();
    for (int32_t i = from; i <= to; ++i) {
      charat(i, code, picture, slot);
      if (picture) {
        raw += 'i';
        raw += num__inttotext(slot);
      } else {
        raw += 't';
        raw += num__inttotext(slot);
        raw += '_';
        raw += num__inttotext(code);
      }
      raw += "\r\n";
      out.maybeflush();
    }
    return out.flush();
  } catch (...) {
    return false;
  }
}

bool tunidoc::writeudocall(tstrvar target, std::string& error) { return writeudoc(target, 0, count - 1, error); }

// ---- Plain UTF-8 text ------------------------------------------------------------------------------

bool tunidoc::readtext(tstrvar source, std::string& error) {
  clear();
  return readtextx(source, error);
}

// Unlike readtext, this does not empty the document first, so the text joins what is already
// there.
bool tunidoc::readtextex(tstrvar source, std::string& error) { return readtextx(source, error); }

bool tunidoc::readtextx(tstrvar source, std::string& error) {
  error = kFailed;
  tstrhold hold(source);
  if (!hold.held()) return false;
  try {
    int64_t pos = 0;
    // Moves pos past a leading byte order mark, so the mark does not become a character. The
    // decoder then advances pos itself; when it returns false the loop ends, the characters so far
    // stay, and the result is still true.
    cp__skipbom(source, pos);
    const int64_t n = str__len64(source);
    int32_t code = 0;
    while (pos < n && cp__utf8decode(source, pos, code)) addchar(code);
    return true;
  } catch (...) {
    return false;
  }
}

bool tunidoc::writetext(tstrvar target, std::string& error) { return writetextx(target, 0, count - 1, false, error); }

bool tunidoc::writetextrange(tstrvar target, int32_t from, int32_t to, std::string& error) {
  return writetextx(target, from, to, false, error);
}

bool tunidoc::writetextx(tstrvar target, int32_t from, int32_t to, bool bom, std::string& error) {
  error = kFailed;
  tstrhold hold(target);
  if (!hold.held()) return false;
  try {
    tstrbase* t = target.str();
    t->clear();
    from = num__max(num__min(from, count - 1), 0);
    to = num__max(num__min(to, count - 1), -1);
    tappender out(t);
    std::string& raw = out.raw();
    // The byte order mark waits for the first character actually written, so a range that is empty
    // or holds only pictures gives empty output even with bom set.
    bool first = true;
    int32_t code = 0, slot = 0;
    bool picture = false;
    for (int32_t i = from; i <= to; ++i) {
      charat(i, code, picture, slot);
      if (picture) continue;
      if (first && bom) cp__addbomtext(raw);
      first = false;
      cp__utf8encodetext(raw, code);
      out.maybeflush();
    }
    return out.flush();
  } catch (...) {
    return false;
  }
}

// ---- RTF ----------------------------------------------------------------------------------------

bool tunidoc::readrtf(tstrvar source, std::string& error) {
  error = kFailed;
  // The reader empties this document itself, and only once the source is held, so a source that
  // cannot be held leaves the old content in place.
  return rtf__read(source, this);
}

bool tunidoc::writertf(tstrvar target, std::string& error) {
  (void)target;
  app__showmessage("RTF save not yet implemented");
  error = kFailed;
  return false;
}

// ---- The text engine -------------------------------------------------------------------------------

bool tunidoc::fromtextcore(tobjectex* engine, int32_t from, int32_t to, std::string& error) {
  error = kFailed;
  // Kind 2 is the text engine. The conversion is a function pointer that may be unset, and is
  // tested before the call.
  if (doc__objkind(engine) != 2 || !doc__engine.fromengine) return false;
  try {
    return doc__engine.fromengine(this, engine, from, to);
  } catch (...) {
    return false;
  }
}

bool tunidoc::fromtextcoreall(tobjectex* engine, std::string& error) {
  // The largest int32_t stands for "to the end"; fromtextcore passes it on unclamped, so the
  // engine function receives it as it is.
  return fromtextcore(engine, 0, 2147483647, error);
}

bool tunidoc::totextcore(tobjectex* engine) { return totextcorerange(engine, 0, 2147483647); }

bool tunidoc::totextcorerange(tobjectex* engine, int32_t from, int32_t to) {
  if (doc__objkind(engine) != 2 || !doc__engine.toengine) return false;
  try {
    // Both engine functions take the destination first: here the engine, in fromtextcore the
    // document.
    return doc__engine.toengine(engine, this, from, to);
  } catch (...) {
    return false;
  }
}
