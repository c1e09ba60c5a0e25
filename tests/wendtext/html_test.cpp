// HTML out of the engine: the page's own examples, then pages checked by outside tools (xmllint
// says nothing, html5lib reads the document's text back paragraph by paragraph, every data address
// decodes to a PNG that pngcheck accepts at the picture's size), and the clipboard HTML text with
// its offsets checked by a script of its own and by the header reader.
#include "wendfast/text.h"
#include "wendtext/texttest.h"

namespace {

class Html : public TextTest {};

// The first style asked for takes slot 0, which the closing line feed of a new engine names: make
// it the plain one.
struct tengine {
  ttextcore* t = [] {
    ttextcore* e = doc__newtextcore();
    e->defaultstyle();
    return e;
  }();
  ~tengine() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
};

std::string png(int w, int h, const char* color) {
  return tw__capture(std::string("ppmmake rgb:") + color + " " + std::to_string(w) + " " + std::to_string(h) +
                     " | pnmtopng");
}

void put(ttextcore* t, const std::string& text, bool bold = false, bool italic = false, bool underline = false,
         int32_t align = 0, int32_t highlight = text__nocolor, const std::string& font = "$fontname") {
  t->typing.fontname = font;
  t->typing.bold = bold;
  t->typing.italic = italic;
  t->typing.underline = underline;
  t->typing.align = static_cast<uint8_t>(align);
  t->typing.highlight = highlight;
  t->inserttext(text);
}

void picture(ttextcore* t, const std::string& bytes) {
  tstr8* b = str__newtext(bytes);
  t->insertimage(b);
  obj__freeandnil(b);
}

std::string page(ttextcore* t) {
  tstr8* b = str__new();
  EXPECT_TRUE(t->save(b, "html", 1, t->len()));
  const std::string s = b->text();
  obj__freeandnil(b);
  return s;
}

std::string clip(ttextcore* t) {
  tstr8* b = str__new();
  ttextio* io = t->newio(1, t->len(), b);
  t->writecfhtml(io);
  obj__freeandnil(io);
  const std::string s = b->text();
  obj__freeandnil(b);
  return s;
}

std::string fragment(const std::string& cf) {
  tstr8* b = str__newtext(cf);
  std::string f;
  EXPECT_TRUE(doc__cfhtmlfragment(b, f));
  obj__freeandnil(b);
  return f;
}

TEST_F(Html, PageExamples) {
  tengine t;
  t->inserttext("a<b");
  const std::string p = page(t.t);
  EXPECT_EQ(p.rfind("<!DOCTYPE html>\r\n<html lang=\"en\" dir=\"ltr\">\r\n<head>\r\n<meta charset=\"UTF-8\">\r\n\r\n"
                    "<style type=\"text/css\">\r\n",
                    0),
            0u);
  std::string font;
  fd__resolvefont("$fontname", font);
  EXPECT_NE(p.find("\r\n.f0 {font-size:12pt;font-family:\"" + font +
                   "\";font-weight:normal;font-style:normal;text-decoration:none;}\r\n"),
            std::string::npos);
  EXPECT_NE(p.find("</head>\r\n<body>\r\n<p style=\"text-indent:0;text-align:left;min-height:12pt;\"><span "
                   "class=\"f0\">a&lt;b</span></p>\r\n<p style=\"text-indent:0;text-align:left;min-height:12pt;\">"
                   "<span class=\"f0\"></span></p>\r\n</body>\r\n</html>\r\n"),
            std::string::npos);
  // Spaces after a space do not collapse; the indent comes from the character after the first.
  tengine u;
  put(u.t, "\tx  y\n\t", true, true, true, 1, 0x00FFFF, "Ev\"il}</style><script>;");
  const std::string q = page(u.t);
  EXPECT_NE(q.find("x &nbsp;y"), std::string::npos);
  EXPECT_NE(q.find("<p style=\"text-indent:0;text-align:center;"), std::string::npos);
  EXPECT_NE(q.find("<p style=\"text-indent:2em;text-align:left;"), std::string::npos);
  // A font name keeps only what a style sheet may safely hold.
  EXPECT_NE(q.find("font-family:\"Evilstylescript\";background-color:#00def92e;font-weight:bolder;"
                   "font-style:italic;text-decoration:underline;}"),
            std::string::npos);
  EXPECT_EQ(q.find("<script"), std::string::npos);
}

TEST_F(Html, ClipboardExamples) {
  tengine t;
  put(t.t, "bold", true);
  put(t.t, "plain ");
  put(t.t, "it", false, true);
  put(t.t, "x");
  EXPECT_EQ(fragment(clip(t.t)), "<b>bold</b>plain <i>it</i>x<br>\r\n");
  // Tags close in the order they were opened.
  tengine u;
  put(u.t, "bi", true, true);
  put(u.t, "i", false, true);
  put(u.t, "bu", true, false, true);
  EXPECT_EQ(fragment(clip(u.t)), "<b><i>bi</i></b><i>i</i><b><u>bu</u></b><br>\r\n");
  // A left paragraph, two centred ones in one block (each on its own line), a right one; a centred
  // first paragraph has its block too. Tabs, entities, and no control byte written raw.
  tengine v;
  put(v.t, "left\n");
  put(v.t, "c1\n", false, false, false, 1);
  put(v.t, "c2\n", false, false, false, 1);
  put(v.t, "r\t\x7F\xE9\n", false, false, false, 2);
  EXPECT_EQ(fragment(clip(v.t)),
            "left\r\n<div style=\"text-align: center;\">c1<br>\r\nc2\r\n</div><div style=\"text-align: right;\">"
            "r&nbsp; &nbsp; &nbsp;&eacute;\r\n</div><br>\r\n");
  tengine w;
  put(w.t, "title\n", false, false, false, 1);
  EXPECT_EQ(fragment(clip(w.t)), "<div style=\"text-align: center;\">title\r\n</div><br>\r\n");
  // A text too long for eight-digit offsets (each tab takes 20 bytes) is not written at all.
  tengine big;
  big->inserttext(std::string(5000000, '\t'));
  EXPECT_EQ(clip(big.t), "");
}

TEST_F(Html, PagesCheckedByOutsideTools) {
  tengine t;
  std::string all;
  for (int b = 32; b < 256; ++b)
    if (b != 127 && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += char(b);
  put(t.t, "Every byte: ");
  put(t.t, all, true);
  put(t.t, "\n  two spaces\tand a tab\n", false, true, true, 1);
  picture(t.t, png(7, 5, "ff/80/00"));
  put(t.t, " after a picture ", false, false, false, 2, 0x00FF00, "Courier New");
  picture(t.t, png(3, 9, "00/00/ff"));
  put(t.t, "\nlast");
  const std::string dir = tw__testdir("html_outside");
  tw__writeall(dir + "/page.html", page(t.t));
  tw__writeall(dir + "/clip.txt", clip(t.t));
  // The expected paragraphs: the document's text as UTF-8, split at its line feeds.
  tstr8* txt = str__new();
  t->save(txt, "txt", 1, t->len());
  tw__writeall(dir + "/text.txt", txt->text());
  obj__freeandnil(txt);
  EXPECT_EQ(tw__capture("xmllint --html --noout " + dir + "/page.html 2>&1"), "");
  tw__writeall(dir + "/check.py", R"PY(
import base64, html5lib, subprocess, sys
d = sys.argv[1]
raw = open(d + "/page.html", "rb").read()
assert all(b < 128 for b in raw), "page is not ASCII"
doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(raw)
want = open(d + "/text.txt", encoding="utf-8").read().split("\n")
got = ["".join(p.itertext()).replace("\xa0", " ") for p in doc.iter("p")]
want = [w.replace("\xa0", " ") for w in want]
if got != want:
    print("text differs:", got, want)
for i, img in enumerate(doc.iter("img")):
    src = img.get("src")
    head = "data:image/png;base64,"
    assert src.startswith(head), src[:40]
    data = base64.b64decode(src[len(head):], validate=True)
    open(d + "/pic%d.png" % i, "wb").write(data)
    out = subprocess.run(["pngcheck", d + "/pic%d.png" % i], capture_output=True, text=True).stdout
    size = "%sx%s" % (img.get("width"), img.get("height"))
    if not out.startswith("OK:") or ("(%s," % size) not in out:
        print("picture", i, size, out)
    print("picture", size)
cf = open(d + "/clip.txt", "rb").read()
head = {}
for line in cf.split(b"\r\n")[:6]:
    k, _, v = line.partition(b":")
    head[k.decode()] = v.decode()
sh, eh, sf, ef = (int(head[k]) for k in ("StartHTML", "EndHTML", "StartFragment", "EndFragment"))
assert len(head["StartHTML"]) == 8 and cf[sh:sh + 12] == b"<html><body>", head
assert cf[sf - 20:sf] == b"<!--StartFragment-->" and cf[ef:ef + 18] == b"<!--EndFragment-->"
assert eh == len(cf) and cf.endswith(b"</body></html>")
html5lib.HTMLParser(namespaceHTMLElements=False).parse(cf[sh:eh])
print("ok")
)PY");
  EXPECT_EQ(tw__capture("/usr/bin/python3 " + dir + "/check.py " + dir + " 2>&1"), "picture 7x5\npicture 3x9\nok\n");
}

TEST_F(Html, ClipboardHeaderReader) {
  tcfhtmlparts p;
  const auto parts = [&](const std::string& text) {
    tstr8* b = str__newtext(text);
    const bool ok = doc__cfhtmlparts(b, p);
    obj__freeandnil(b);
    return ok;
  };
  EXPECT_TRUE(parts("Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:40\r\nEndFragment:43\r\n<a>x</a>"));
  EXPECT_EQ(p.startfragment, 40);
  EXPECT_EQ(p.starthtml, -1);
  EXPECT_FALSE(parts("Version:0.9\r\nStartFragment:40\r\nEndFragment:60\r\nabc"));
  EXPECT_FALSE(parts("Version:0.9\r\nStartFragment:5\r\nEndFragment:4\r\n"));
  EXPECT_FALSE(parts("Version:0.9\r\nStartFragment:0x1\r\nEndFragment:4\r\n"));
  EXPECT_FALSE(parts("Version:0.9\r\nStartHTML:9\r\nStartFragment:5\r\nEndFragment:6\r\n"));
  EXPECT_FALSE(parts("<html>no header</html>"));
  EXPECT_EQ(p.startfragment, -1);
  // A text too long for eight-digit offsets is not written at all.
  tengine t;
  t->inserttext(std::string(5000000, '\t'));
  EXPECT_EQ(clip(t.t), "");
}

}  // namespace
