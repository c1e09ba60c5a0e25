// HTML out of the engine: a whole page (one CSS class per style slot, a paragraph element per
// paragraph, pictures as PNG data addresses) and the clipboard's HTML text with its header of byte
// offsets. Every character outside ASCII is written as an entity, so both are ASCII.
#include "wendtext/html.h"

#include <array>
#include <cstring>

#include "wendfast/text.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/png.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendtext/doctypes.h"
#include "wendtext/textcore.h"
#include "wendtext/textio.h"

namespace {

// The entity of every byte value (a space without the no-break flag); DEL, a control character,
// is never written.
const std::string& entity(uint8_t c) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int32_t i = 0; i < 256; ++i) doc__htmlentity(i, false, t[size_t(i)]);
    t[127].clear();
    return t;
  }();
  return table[c];
}

void addentity(std::string& out, uint8_t c, bool afterspace) {
  if (c == 32 && afterspace)
    out += "&nbsp;";
  else
    out += entity(c);
}

// A font name as it may stand in a style sheet: letters, digits, space and _.,'- only.
std::string cssfontname(const std::string& name) {
  std::string resolved, out;
  fd__resolvefont(name, resolved);
  for (char c : resolved)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(" _.,'-", c)) out += c;
  return out;
}

const char* alignname(int32_t a) { return a == 1 ? "center" : a == 2 ? "right" : "left"; }

// Appends the text to the target in large pieces.
void flushinto(tstr8* target, std::string& out, bool force) {
  if (out.size() >= (1u << 20) || (force && !out.empty())) {
    target->addtext(out);
    out.clear();
  }
}

}  // namespace

// The image element of a picture slot: its data decoded and written as PNG in a data address; false
// (nothing written) when the picture cannot be decoded or encoded.
static bool pictureelement(ttextcore* t, ttextio* io, tbasicimage* image, int32_t slot, std::string& out) {
  const ttextimage& im = t->images[slot];
  if (!im.data || im.data->empty() || !image) return false;
  std::string error;
  tstr8* png = io->workb;
  tstr8* b64 = io->workc;
  png->clear();
  b64->clear();
  tstr8* data = im.data;
  if (!img__fromdata(image, data, error) || !png__write(image, png, error) || png->empty()) return false;
  if (!b64__encodetask(png, b64, 0, error) || b64->empty()) return false;
  out += "<img width=" + num__inttotext(im.width) + " height=" + num__inttotext(im.height) +
         " src=\"data:image/png;base64,";
  out.append(b64->pchars(), size_t(b64->len64()));
  out += "\">";
  png->clear();
  b64->clear();
  return true;
}

void ttextcore::writehtml(ttextio* io) {
  tstr8* target = io->data;
  tbasicimage* image = img__new32(1, 1);
  try {
    std::string out;
    const auto line = [&](const std::string& s) {
      out += s;
      out += "\r\n";
    };
    line("<!DOCTYPE html>");
    line("<html lang=\"en\" dir=\"ltr\">");
    line("<head>");
    line("<meta charset=\"UTF-8\">");
    line("");
    line("<style type=\"text/css\">");
    line("p {line-height:100%;margin-top:0;margin-bottom:0;padding-top:0;padding-bottom:0;}");
    line("span {line-height:100%}");
    const uint8_t* cp = chars->pbytes();
    bool classed[text__slots] = {};
    for (int32_t p = io->first; p <= io->last; ++p) {
      if (charkind(cp[p - 1]) != 1) continue;
      const int32_t slot = slotat(p);
      if (classed[slot]) continue;
      classed[slot] = true;
      const ttextinfo& s = styles[slot];
      std::string c = ".f" + num__inttotext(slot) + " {";
      c += "font-size:" + num__inttotext(s.size) + "pt;";
      c += "font-family:\"" + cssfontname(s.fontname) + "\";";
      if (s.highlight != text__nocolor) c += "background-color:#00def92e;";
      c += std::string("font-weight:") + (s.bold ? "bolder" : "normal") + ";";
      c += std::string("font-style:") + (s.italic ? "italic" : "normal") + ";";
      c += "text-decoration:";
      c += s.underline && s.strikeout ? "underline line-through" : s.underline ? "underline" : s.strikeout ? "line-through" : "none";
      c += ";}";
      line(c);
    }
    line("</style>");
    line("</head>");
    line("<body>");
    int32_t span = -1;
    bool para = false, afterspace = false;
    tcharcache cache;
    tcharinfo ci;
    const int32_t n = len();
    for (int32_t p = io->first; p <= io->last; ++p) {
      if (!charinfo(cache, p, 1, ci)) break;
      if (ci.kind == 1) {
        if (p == io->first || ci.c == 10) {
          if (span >= 0) out += "</span>";
          span = -1;
          if (para) line("</p>");
          const uint8_t next = p < n ? cp[p] : 0;
          out += "<p style=\"text-indent:";
          out += next == 9 ? "2em" : "0";
          out += ";text-align:";
          out += alignname(alignat(p + 1));
          out += ";min-height:" + num__inttotext(styles[ci.slot].size) + "pt;\">";
          para = true;
        }
        if (ci.slot != span) {
          if (span >= 0) out += "</span>";
          out += "<span class=\"f" + num__inttotext(ci.slot) + "\">";
          span = ci.slot;
        }
        if (ci.c != 10) addentity(out, ci.c, afterspace);
        afterspace = ci.c == 32;
      } else if (ci.kind == 2) {
        afterspace = false;
        pictureelement(this, io, image, ci.slot, out);
      } else {
        afterspace = false;
      }
      flushinto(target, out, false);
    }
    if (span >= 0) out += "</span>";
    if (para) line("</p>");
    line("</body>");
    line("</html>");
    flushinto(target, out, true);
  } catch (...) {
  }
  obj__freeandnil(image);
}

void ttextcore::writecfhtml(ttextio* io) {
  tbasicimage* image = img__new32(1, 1);
  try {
    std::string frag;
    // Open tags in the order they were opened: a tag closes only after those opened inside it.
    const char kTags[3] = {'b', 'i', 'u'};
    int32_t stack[3];
    int32_t depth = 0;
    bool on[3] = {};
    const auto closeall = [&]() {
      while (depth > 0) {
        frag += "</";
        frag += kTags[stack[--depth]];
        frag += '>';
      }
      on[0] = on[1] = on[2] = false;
    };
    const auto settags = [&](const bool want[3]) {
      // The lowest tag that must close takes every tag opened after it with it.
      int32_t cut = depth;
      for (int32_t k = 0; k < depth; ++k)
        if (!want[stack[k]]) {
          cut = k;
          break;
        }
      while (depth > cut) {
        const int32_t t = stack[--depth];
        frag += "</";
        frag += kTags[t];
        frag += '>';
        on[t] = false;
      }
      for (int32_t t = 0; t < 3; ++t)
        if (want[t] && !on[t]) {
          frag += '<';
          frag += kTags[t];
          frag += '>';
          on[t] = true;
          stack[depth++] = t;
        }
    };
    int32_t align = 0;
    const auto setalignment = [&](int32_t a) {
      if (a == align) return false;
      closeall();
      if (align != 0) frag += "</div>";
      if (a == 1) frag += "<div style=\"text-align: center;\">";
      if (a == 2) frag += "<div style=\"text-align: right;\">";
      align = a;
      return true;
    };
    // The first paragraph keeps its alignment too.
    setalignment(alignat(io->first));
    bool afterspace = false;
    tcharcache cache;
    tcharinfo ci;
    for (int32_t p = io->first; p <= io->last; ++p) {
      if (!charinfo(cache, p, 1, ci)) break;
      if (ci.kind != 2) {
        const ttextinfo& s = styles[ci.slot];
        const bool want[3] = {s.bold != 0, s.italic != 0, s.underline != 0};
        settags(want);
      }
      if (ci.kind == 1) {
        if (ci.c == 9) {
          frag += "&nbsp; &nbsp; &nbsp;";
        } else if (ci.c == 10) {
          // A paragraph whose alignment differs starts a block of its own, which puts it on a new
          // line; within a block a break does.
          const int32_t next = alignat(p + 1);
          frag += next != align ? "\r\n" : "<br>\r\n";
          setalignment(next);
        } else {
          addentity(frag, ci.c, afterspace);
        }
        afterspace = ci.c == 32;
      } else {
        afterspace = false;
        if (ci.kind == 2) pictureelement(this, io, image, ci.slot, frag);
      }
    }
    closeall();
    if (align != 0) frag += "</div>";
    const std::string start = "<html><body><!--StartFragment-->";
    const std::string end = "<!--EndFragment--></body></html>";
    const auto header = [](int64_t sh, int64_t eh, int64_t sf, int64_t ef) {
      return "Version:0.9\r\nStartHTML:" + num__inttotextzeros(int32_t(sh), 8) + "\r\nEndHTML:" +
             num__inttotextzeros(int32_t(eh), 8) + "\r\nStartFragment:" + num__inttotextzeros(int32_t(sf), 8) +
             "\r\nEndFragment:" + num__inttotextzeros(int32_t(ef), 8) + "\r\nSourceURL:http://localhost/\r\n";
    };
    const int64_t headlen = int64_t(header(0, 0, 0, 0).size());
    const int64_t startfrag = headlen + int64_t(start.size());
    const int64_t endfrag = startfrag + int64_t(frag.size());
    const int64_t total = endfrag + int64_t(end.size());
    // Eight digits describe no more: a larger text is not written at all.
    if (total > doc__cfhtmlmax) throw 0;
    std::string all = header(headlen, total, startfrag, endfrag);
    all.reserve(size_t(total));
    all += start;
    all += frag;
    all += end;
    io->data->addtext(all);
  } catch (...) {
  }
  obj__freeandnil(image);
}

// ---- Reading the clipboard header --------------------------------------------------------------

bool doc__cfhtmlparts(tstrvar source, tcfhtmlparts& parts) {
  parts = tcfhtmlparts();
  tstrhold hold(source);
  if (!hold.held()) return false;
  tstrbase* s = source.str();
  const int64_t n = s->len64();
  tcfhtmlparts found;
  bool any = false;
  // The header is short: its lines lie within the first few hundred bytes.
  const std::string head = s->gettext(0, n < 4096 ? n : 4096);
  size_t pos = 0;
  while (pos < head.size()) {
    size_t e = head.find_first_of("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    const std::string line = head.substr(pos, e - pos);
    pos = e;
    while (pos < head.size() && (head[pos] == '\r' || head[pos] == '\n')) ++pos;
    if (line.empty() || line[0] == '<') break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    const std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    int64_t* slot = name == "StartHTML"       ? &found.starthtml
                    : name == "EndHTML"       ? &found.endhtml
                    : name == "StartFragment" ? &found.startfragment
                    : name == "EndFragment"   ? &found.endfragment
                                              : nullptr;
    if (!slot) continue;
    // Decimal digits only (an optional sign for -1, "none"); anything else is no offset.
    int64_t v = 0;
    size_t k = 0;
    const bool neg = !value.empty() && value[0] == '-';
    if (neg) k = 1;
    if (k >= value.size() || value.size() - k > 12) return false;
    for (; k < value.size(); ++k) {
      if (value[k] < '0' || value[k] > '9') return false;
      v = v * 10 + (value[k] - '0');
    }
    *slot = neg ? -v : v;
    any = true;
  }
  if (!any) return false;
  const auto inside = [n](int64_t v) { return v >= 0 && v <= n; };
  if (!inside(found.startfragment) || !inside(found.endfragment) || found.startfragment > found.endfragment)
    return false;
  if (found.starthtml != -1 && (!inside(found.starthtml) || found.starthtml > found.startfragment)) return false;
  if (found.endhtml != -1 && (!inside(found.endhtml) || found.endhtml < found.endfragment)) return false;
  parts = found;
  return true;
}

bool doc__cfhtmlfragment(tstrvar source, std::string& fragment) {
  fragment.clear();
  tstrhold hold(source);
  if (!hold.held()) return false;
  tcfhtmlparts parts;
  if (!doc__cfhtmlparts(source, parts)) return false;
  fragment = source.str()->gettext(parts.startfragment, parts.endfragment - parts.startfragment);
  return true;
}
