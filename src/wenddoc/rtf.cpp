// The RTF reader.
#include "wenddoc/rtf.h"

#include <memory>
#include <string>
#include <vector>

#include "wenddoc/codepage.h"
#include "wenddoc/docbytes.h"
#include "wenddoc/unidoc.h"
#include "wendimg/colours.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"

namespace {

constexpr int32_t kDepth = 100;

struct trtf_stackitem {
  tunidoc_font font;
  int32_t uc = 1;         // replacement characters after a Unicode escape
  bool skip = false;      // a destination left out
  bool colortable = false;  // the group is the file's colour table
  int32_t spare1 = 1, spare2 = 1;
};

inline bool isletter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isdigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Destinations whose contents are not body text.
bool isdestination(const std::string& w) {
  static const char* const kNames[] = {
      "fonttbl", "colortbl", "stylesheet", "info",    "pict",    "object",  "fldinst",       "header",
      "headerl", "headerr",  "headerf",    "footer",  "footerl", "footerr", "footerf",       "footnote",
      "listtable", "listoverridetable",    "revtbl",  "rsidtbl", "xmlnstbl", "listtext",     "pntext"};
  for (const char* n : kNames)
    if (w == n) return true;
  return false;
}

class trtfreader {
 public:
  trtfreader(const uint8_t* p, int64_t n, tobjectex* target, int32_t kind, int32_t mode)
      : p_(p), n_(n), mode_(mode) {
    if (kind == 1) doc_ = static_cast<tunidoc*>(target);
    if (kind == 3 || kind == 4) bytes_ = target->asbytestring();
    for (int32_t i = 0; i <= 16; ++i) builtin_[i] = rtf__color(i, false);
  }

  void run() {
    trtf_stackitem& root = items_[0];
    root.font = tunidoc_font();
    root.font.name = "arial";
    root.font.size = 12;
    root.font.color = builtin_[1];
    root.font.bgcolor = 0;
    apply();
    while (pos_ < n_) {
      const uint8_t ch = p_[pos_];
      if (ch == '{' || ch == '}') {
        ucskip_ = 0;
        ++pos_;
        if (ch == '{') {
          push();
        } else {
          pop();
          if (depth_ < 1) return;
        }
        continue;
      }
      if (ch == '\\') {
        control();
        continue;
      }
      ++pos_;
      if (ch < 32) continue;
      if (ucskip_ > 0) {
        --ucskip_;
        continue;
      }
      trtf_stackitem& it = items_[depth_];
      if (it.colortable) {
        if (ch == ';') endcolor();
        continue;
      }
      if (textvisible(ch)) outascii(ch);
    }
  }

 private:
  bool visible() const { return body_ && !items_[depth_].skip; }
  // Text before the first paragraph reset belongs to the header and is passed over, but a document
  // written without one (a short clipboard snippet, say) starts its body at its first printable
  // character outside the destinations; breaks and spaces before it stay header.
  bool textvisible(int32_t code) {
    if (items_[depth_].skip) return false;
    if (!body_ && code > 32) body_ = true;
    return body_;
  }

  void push() {
    if (depth_ >= kDepth - 1) return;
    ++depth_;
    items_[depth_] = items_[depth_ - 1];
    items_[depth_].colortable = false;
  }

  void pop() {
    if (depth_ <= 0) return;
    --depth_;
    apply();
  }

  // A backslash: a control symbol or a control word.
  void control() {
    const uint8_t c = pos_ + 1 < n_ ? p_[pos_ + 1] : 0;
    if (isletter(c)) {
      int64_t e = pos_ + 1;
      while (e < n_ && isletter(p_[e])) ++e;
      std::string word(reinterpret_cast<const char*>(p_) + pos_ + 1, size_t(e - pos_ - 1));
      for (char& ch : word)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      const int64_t numstart = e;
      if (e < n_ && p_[e] == '-') ++e;
      while (e < n_ && isdigit(p_[e])) ++e;
      if (e == numstart + 1 && p_[numstart] == '-') e = numstart;  // a lone hyphen is not a parameter
      const std::string param(reinterpret_cast<const char*>(p_) + numstart, size_t(e - numstart));
      // One space after a word belongs to it.
      if (e < n_ && p_[e] == ' ') ++e;
      pos_ = e;
      if (ucskip_ > 0) {
        --ucskip_;
        return;
      }
      controlword(word, param);
      return;
    }
    if (c == '\'') {
      // An escape cut off by the end of the data stands for nothing.
      if (pos_ + 3 >= n_) {
        pos_ = n_;
        return;
      }
      const uint8_t v = num__hextobyte(std::string{char(p_[pos_ + 2]), char(p_[pos_ + 3])});
      pos_ += 4;
      if (ucskip_ > 0) {
        --ucskip_;
        return;
      }
      if (textvisible(v)) outhex(v);
      return;
    }
    pos_ += 2;
    if (ucskip_ > 0) {
      --ucskip_;
      return;
    }
    switch (c) {
      case '*': items_[depth_].skip = true; break;
      case '-':
      case '\\':
      case '{':
      case '}':
        if (textvisible(c)) outascii(c);
        break;
      case '_':
        if (textvisible(0x2011)) outcode(0x2011);
        break;
      case '~':
        if (textvisible(0xA0)) outcode(0xA0);
        break;
      case 10:
      case 13:
        // A backslash before a line end is a paragraph mark.
        if (visible()) outascii(10);
        break;
      default: break;
    }
  }

  // A parameter counts only when written as the number it reads as (fs24 and fs-2, not fs024).
  static bool number(const std::string& param, int32_t& n) {
    if (param.empty()) return false;
    n = num__texttoint(param);
    return num__inttotext(n) == param;
  }

  void controlword(const std::string& w, const std::string& param) {
    trtf_stackitem& it = items_[depth_];
    tunidoc_font& f = it.font;
    int32_t n = 0;
    const bool hasn = number(param, n);
    if (it.colortable) {
      if (hasn && (w == "red" || w == "green" || w == "blue")) {
        const uint8_t v = static_cast<uint8_t>(num__clamp(n, 0, 255));
        (w == "red" ? red_ : w == "green" ? green_ : blue_) = v;
        colorset_ = true;
      }
      return;
    }
    if (w == "pard") {
      if (!it.skip) body_ = true;
      f.align = 0;
      apply();
    } else if (w == "plain") {
      f.size = 12;
      f.color = builtin_[1];
      f.bgcolor = 0;
      f.bold = f.italic = f.underline = f.strikeout = false;
      apply();
    } else if (w == "par" || w == "line" || w == "cell" || w == "nestcell") {
      // A table cell ends with a line break; the end of a row ("row", "nestrow") adds none.
      if (param.empty() && visible()) outascii(10);
    } else if (w == "bin") {
      // Binary data: the stated count of bytes after the word is passed over whole, whatever it holds.
      if (hasn && n > 0) pos_ = n_ - pos_ < n ? n_ : pos_ + n;
    } else if (w == "tab") {
      if (param.empty() && visible()) outascii(9);
    } else if (w == "uc") {
      if (hasn) it.uc = num__max(n, 0);
    } else if (w == "u") {
      if (hasn) unicode(n);
    } else if (w == "b" || w == "i" || w == "ul" || w == "strike") {
      bool on;
      if (param.empty() || param == "1")
        on = true;
      else if (param == "0")
        on = false;
      else
        return;
      (w == "b" ? f.bold : w == "i" ? f.italic : w == "ul" ? f.underline : f.strikeout) = on;
      apply();
    } else if (w == "ulnone") {
      if (!param.empty()) return;
      f.underline = false;
      apply();
    } else if (w == "fs") {
      if (!hasn) return;
      f.size = n / 2;
      apply();
    } else if (w == "cf") {
      if (!hasn) return;
      f.color = colorfor(n, true);
      apply();
    } else if (w == "highlight" || w == "cb" || w == "chcbpat") {
      if (!hasn) return;
      f.bgcolor = colorfor(n, false);
      apply();
    } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
      if (!param.empty()) return;
      f.align = w == "qc" ? 1 : w == "qr" ? 2 : 0;
      apply();
    } else if (w == "emdash" || w == "endash" || w == "lquote" || w == "rquote" || w == "ldblquote" ||
               w == "rdblquote" || w == "bullet") {
      static const struct {
        const char* w;
        int32_t code;
      } kSymbols[] = {{"emdash", 0x2014}, {"endash", 0x2013},    {"lquote", 0x2018}, {"rquote", 0x2019},
                      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}};
      for (const auto& s : kSymbols)
        if (w == s.w && textvisible(s.code)) outcode(s.code);
    } else if (w == "colortbl") {
      it.skip = true;
      it.colortable = true;
      colors_.clear();
      hastable_ = true;
      red_ = green_ = blue_ = 0;
      colorset_ = false;
    } else if (isdestination(w)) {
      it.skip = true;
    }
  }

  // A Unicode escape: the code (negative values count from 65,536), then the current group's count
  // of replacement characters is passed over. Surrogate pairs join into one character.
  void unicode(int32_t n) {
    int32_t code = n < 0 ? n + 65536 : n;
    ucskip_ = items_[depth_].uc;
    if (code >= 0xD800 && code <= 0xDBFF) {
      high_ = code;
      return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF && high_ >= 0) code = 0x10000 + ((high_ - 0xD800) << 10) + (code - 0xDC00);
    high_ = -1;
    if (textvisible(code)) outcode(code);
  }

  void endcolor() {
    colors_.push_back(colorset_ ? rgb__makea(red_, green_, blue_, 255) : 0);
    red_ = green_ = blue_ = 0;
    colorset_ = false;
  }

  // The colour of a "cf" (flag set) or highlight word: the file's table when it has one (an automatic
  // entry or a number beyond it is no colour), else the built-in table.
  int32_t colorfor(int32_t n, bool flag) const {
    if (hastable_) return n >= 0 && n < int32_t(colors_.size()) ? colors_[size_t(n)] : 0;
    return n >= 0 && n <= 16 ? builtin_[n] : rtf__color(n, flag);
  }

  void apply() {
    if (doc_) doc_->setpendingfont(items_[depth_].font);
  }

  void outascii(int32_t code) {
    if (code < 0 || code > 127) return;
    if (doc_)
      doc_->addascii(code);
    else if (bytes_)
      bytes_->addbyte(static_cast<uint8_t>(code));
  }

  void outcode(int32_t code) {
    uint8_t b = 0;
    if (doc_) {
      if (mode_ == 3)
        doc_->addchar(code);
      else if (mode_ == 2 && cp__tocp1252(code, b))
        doc_->addcp1252(b);
      else if (mode_ < 2 && cp__toascii(code, b))
        doc_->addascii(b);
    } else if (bytes_) {
      if (mode_ == 2 ? cp__tocp1252(code, b) : cp__toascii(code, b)) bytes_->addbyte(b);
    }
  }

  void outhex(uint8_t v) {
    uint8_t b = 0;
    if (doc_) {
      if (mode_ == 1)
        doc_->addascii(v < 128 ? v : '?');
      else if (mode_ == 0)
        doc_->addascii('?');
      else
        doc_->addcp1252(v);
    } else if (bytes_) {
      if (mode_ == 2 ? cp__tocp1252(v, b) : cp__toascii(v, b)) bytes_->addbyte(b);
    }
  }

  const uint8_t* p_;
  int64_t n_;
  int64_t pos_ = 0;
  int32_t mode_;
  tunidoc* doc_ = nullptr;
  tstrbase* bytes_ = nullptr;
  trtf_stackitem items_[kDepth];
  int32_t depth_ = 0;
  bool body_ = false;
  int32_t ucskip_ = 0;
  int32_t high_ = -1;
  int32_t builtin_[17] = {};
  std::vector<int32_t> colors_;
  bool hastable_ = false;
  uint8_t red_ = 0, green_ = 0, blue_ = 0;
  bool colorset_ = false;
};

}  // namespace

int32_t rtf__color(int32_t index, bool flag) {
  static const uint8_t kTable[17][3] = {{0, 0, 0},       {0, 0, 0},     {0, 0, 255},     {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {255, 255, 0},   {255, 255, 255}, {0, 0, 128},
                                        {0, 128, 128},   {0, 128, 0},   {128, 0, 128},   {128, 0, 0},   {128, 128, 0},
                                        {128, 128, 128}, {192, 192, 192}};
  if (index == 0) return 0;
  if (index > 0 && index <= 16) return rgb__makea(kTable[index][0], kTable[index][1], kTable[index][2], 255);
  return flag ? rgb__makea(0, 0, 0, 255) : 0;
}

bool rtf__read(tstrvar source, tobjectex* target) { return rtf__readx(source, target, 3); }

bool rtf__readx(tstrvar source, tobjectex* target, int32_t mode) {
  try {
    tdocbytes src(source);
    if (!src.ok()) return false;
    const int32_t kind = doc__objkind(target);
    // A target that is the source itself would be emptied before it is read.
    if (kind < 1 || kind > 4 || target == source.obj()) return false;
    switch (kind) {
      case 1: static_cast<tunidoc*>(target)->clear(); break;
      case 2:
        if (!doc__engine.clear || !doc__engine.clear(target)) return false;
        break;
      default: target->asbytestring()->clear(); break;
    }
    // The reader's state is large (100 group states): it lives on the heap.
    auto reader = std::make_unique<trtfreader>(src.p, src.n, target, kind, doc__clampmode(mode, kind));
    reader->run();
    return true;
  } catch (...) {
    return false;
  }
}
