// An outside word processor (LibreOffice Writer, headless) as the peer for documents: RTF it writes
// from documents of our own reads as the same text as its own plain-text export of them, with every
// run's flags, size and colours and every paragraph's alignment; and HTML pages we write of the same
// documents read in it as that same text; a table it writes reads as its text export gives it. All
// documents are converted in one call per output format (the program is slow to start); both calls
// run at once.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/started.h"
#include "wenddoc/codepage.h"
#include "wendtext/texttest.h"

namespace {

// A run of text in one style; a paragraph of runs in one alignment.
struct trun {
  std::string text;  // UTF-8
  const char* style = "";
};
struct tpara {
  const char* align = "";  // "", "center", "end", "justify"
  std::vector<trun> runs;
};
struct tsample {
  const char* name;
  std::vector<tpara> paras;
};

// The character styles the documents use, with what the engine should show for them.
struct tstyle {
  const char* name;
  const char* properties;
  bool bold, italic, underline, strike;
  int32_t size, color, highlight;
};
const tstyle kStyles[] = {
    {"B", "fo:font-weight=\"bold\"", true, false, false, false, 12, 0, text__nocolor},
    {"I", "fo:font-style=\"italic\"", false, true, false, false, 12, 0, text__nocolor},
    {"U", "style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\"",
     false, false, true, false, 12, 0, text__nocolor},
    {"S", "style:text-line-through-style=\"solid\"", false, false, false, true, 12, 0, text__nocolor},
    {"BI", "fo:font-weight=\"bold\" fo:font-style=\"italic\"", true, true, false, false, 12, 0, text__nocolor},
    {"Small", "fo:font-size=\"8pt\"", false, false, false, false, 8, 0, text__nocolor},
    {"Big", "fo:font-size=\"30pt\"", false, false, false, false, 30, 0, text__nocolor},
    {"Red", "fo:color=\"#ff0000\"", false, false, false, false, 12, 0x0000FF, text__nocolor},
    {"Blue", "fo:color=\"#0000ff\" fo:font-weight=\"bold\"", true, false, false, false, 12, 0xFF0000, text__nocolor},
    {"Lit", "fo:background-color=\"#ffff00\"", false, false, false, false, 12, 0, 0x00FFFF},
    {"", "", false, false, false, false, 12, 0, text__nocolor},
};

const tstyle& styleof(const char* name) {
  for (const tstyle& s : kStyles)
    if (std::string(s.name) == name) return s;
  return kStyles[sizeof(kStyles) / sizeof(kStyles[0]) - 1];
}

std::vector<tsample> samples() {
  return {
      {"plain",
       {{"", {{"A plain paragraph of words."}}},
        {"", {{"Tab\tbetween and a break"}, {"\n"}, {"on the next line."}}},
        {"", {{"Caf\xC3\xA9 na\xC3\xAFve \xC3\x86sop \xC3\xBF \xC3\x9F, 5 \xE2\x82\xAC, \xE2\x80\x9C" "double\xE2\x80\x9D "
               "\xE2\x80\x98single\xE2\x80\x99 en\xE2\x80\x93" "dash em\xE2\x80\x94" "dash \xE2\x80\xA6"}}},
        {"", {{"Last paragraph."}}}}},
      {"runs",
       {{"", {{"Start "}, {"bold", "B"}, {" then "}, {"italic", "I"}, {" then "}, {"under", "U"}, {" and "}, {"struck", "S"}}},
        {"", {{"both", "BI"}, {" "}, {"small", "Small"}, {" "}, {"large", "Big"}, {" normal"}}},
        {"", {{"colour "}, {"red", "Red"}, {" "}, {"bluebold", "Blue"}, {" "}, {"marked", "Lit"}, {" end"}}}}},
      {"align",
       {{"", {{"Left aligned."}}},
        {"center", {{"Centred words."}}},
        {"end", {{"Right words."}}},
        {"justify", {{"Justified words."}}}}},
  };
}

std::string xmltext(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '\t')
      out += "<text:tab/>";
    else if (c == '\n')
      out += "<text:line-break/>";
    else
      out += c;
  }
  return out;
}

// A flat document of the given body, with the character and paragraph styles the samples use.
std::string fodtdoc(const std::string& body) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n<office:automatic-styles>\n";
  for (const tstyle& st : kStyles)
    if (*st.name)
      x += std::string("<style:style style:name=\"") + st.name + "\" style:family=\"text\"><style:text-properties " +
           st.properties + "/></style:style>\n";
  for (const char* a : {"center", "end", "justify"})
    x += std::string("<style:style style:name=\"P") + a + "\" style:family=\"paragraph\"><style:paragraph-properties " +
         "fo:text-align=\"" + a + "\"/></style:style>\n";
  x += "</office:automatic-styles>\n<office:body><office:text>\n";
  return x + body + "</office:text></office:body></office:document>\n";
}

std::string fodt(const tsample& s) {
  std::string x;
  for (const tpara& p : s.paras) {
    x += *p.align ? std::string("<text:p text:style-name=\"P") + p.align + "\">" : std::string("<text:p>");
    for (const trun& r : p.runs)
      x += *r.style ? std::string("<text:span text:style-name=\"") + r.style + "\">" + xmltext(r.text) + "</text:span>"
                    : xmltext(r.text);
    x += "</text:p>\n";
  }
  return fodtdoc(x);
}

// A table of two rows and two columns between two paragraphs.
std::string tablefodt() {
  std::string rows;
  for (const char* r : {"1", "2"}) {
    rows += "<table:table-row>";
    for (const char* c : {"A", "B"})
      rows += std::string("<table:table-cell office:value-type=\"string\"><text:p>") + c + r +
              "</text:p></table:table-cell>";
    rows += "</table:table-row>\n";
  }
  return fodtdoc("<text:p>Before</text:p>\n<table:table table:name=\"T\"><table:table-column "
                 "table:number-columns-repeated=\"2\"/>\n" + rows + "</table:table>\n<text:p>After</text:p>\n");
}

// Runs the word processor over every document, once per output format, both at once, within the
// start limit of support/started.h (its first start can take minutes). A run that left an output
// missing runs again once: the word processor's first start in a fresh profile on a loaded machine
// sometimes ends without converting anything.
void convertall(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<std::string> files, pages;
  for (const std::string& n : names) {
    files.push_back(dir + "/" + n + ".fodt");
    pages.push_back(dir + "/" + n + "-page.html");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(tw__startlimit());
  const auto run = [&](const std::string& format, const std::string& profile, const std::vector<std::string>& inputs) {
    const std::string ext = format.substr(0, format.find(':'));
    const auto complete = [&] {
      for (const std::string& n : names)
        if (!std::filesystem::exists(dir + "/" + profile + "-out/" + n + "." + ext)) return false;
      return true;
    };
    for (int attempt = 0; attempt < 2 && !complete(); ++attempt) {
      std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + dir + "/" + profile, "--headless",
                                       "--norestore", "--convert-to", format, "--outdir", dir + "/" + profile + "-out"};
      args.insert(args.end(), inputs.begin(), inputs.end());
      tw__startopts in;
      in.env = {"HOME=" + dir};
      in.dir = dir;
      tw__started office("soffice --convert-to " + ext, args, in);
      const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
      if (office.waitend(left.count()) < 0) break;  // said why, and ended
    }
  };
  std::thread rtf([&] { run("rtf", "lo-rtf", files); });
  std::vector<std::string> both = files;
  both.insert(both.end(), pages.begin(), pages.end());
  run("txt:Text (encoded):UTF8", "lo-txt", both);
  rtf.join();
}

std::string towin(const std::string& utf8) {
  std::string out;
  cp__utf8tocp1252text2(utf8, out);
  return out;
}

// The document as typed into the engine, written as an HTML page.
std::string ourpage(const tsample& s) {
  ttextcore* t = doc__newtextcore();
  t->defaultstyle();
  const ttextinfo plain = t->typing;
  for (size_t i = 0; i < s.paras.size(); ++i) {
    const tpara& p = s.paras[i];
    const int32_t align = std::string(p.align) == "center" ? 1 : std::string(p.align) == "end" ? 2 : 0;
    for (const trun& r : p.runs) {
      const tstyle& st = styleof(r.style);
      t->typing = plain;
      t->typing.bold = st.bold;
      t->typing.italic = st.italic;
      t->typing.underline = st.underline;
      t->typing.strikeout = st.strike;
      t->typing.size = st.size;
      t->typing.color = st.color;
      t->typing.highlight = st.highlight;
      t->typing.align = static_cast<uint8_t>(align);
      t->inserttext(towin(r.text));
    }
    if (i + 1 < s.paras.size()) t->inserttext("\n");
  }
  tstr8* b = str__new();
  EXPECT_TRUE(t->save(b, "html", 1, t->len()));
  const std::string page = b->text();
  obj__freeandnil(b);
  obj__freeandnil(t);
  return page;
}

std::string officetext(const std::string& path) {
  std::string txt = tw__readall(path);
  if (txt.compare(0, 3, "\xEF\xBB\xBF") == 0) txt.erase(0, 3);
  return txt;
}

TEST(RtfOffice, OfficeRtfReadsLikeItsOwnTextExport) {
  win__apistart();
  if (!fd__started()) fd__start();
  doc__textstart();
  const std::string dir = tw__testdir("rtfoffice");
  std::vector<std::string> names;
  for (const tsample& s : samples()) {
    tw__writeall(dir + "/" + s.name + ".fodt", fodt(s));
    tw__writeall(dir + "/" + s.name + "-page.html", ourpage(s));
    names.push_back(s.name);
  }
  tw__writeall(dir + "/table.fodt", tablefodt());
  names.push_back("table");
  convertall(dir, names);
  {
    // A table reads as its own text export gives it: each cell on a line of its own.
    SCOPED_TRACE("table");
    const std::string rtf = tw__readall(dir + "/lo-rtf-out/table.rtf");
    const std::string txt = officetext(dir + "/lo-txt-out/table.txt");
    ASSERT_EQ(rtf.compare(0, 6, "{\\rtf1"), 0) << "no RTF from the word processor";
    EXPECT_NE(txt.find("A1\nB1\nA2\nB2\n"), std::string::npos) << txt;
    ttextcore* t = doc__newtextcore();
    tstr8* b = str__newtext(rtf);
    ASSERT_TRUE(t->load(b, "rtf"));
    b->clear();
    t->savetobuffer(b, "txt");
    EXPECT_EQ(b->text(), txt);
    obj__freeandnil(b);
    obj__freeandnil(t);
  }
  for (const tsample& s : samples()) {
    SCOPED_TRACE(s.name);
    const std::string rtf = tw__readall(dir + "/lo-rtf-out/" + s.name + ".rtf");
    const std::string txt = officetext(dir + "/lo-txt-out/" + s.name + ".txt");
    ASSERT_EQ(rtf.compare(0, 6, "{\\rtf1"), 0) << "no RTF from the word processor";
    ASSERT_FALSE(txt.empty()) << "no text export from the word processor";
    // Our page of the same document reads there as the very same text.
    EXPECT_EQ(officetext(dir + "/lo-txt-out/" + s.name + "-page.txt"), txt);
    ttextcore* t = doc__newtextcore();
    tstr8* b = str__newtext(rtf);
    ASSERT_TRUE(t->load(b, ""));
    obj__freeandnil(b);
    b = str__new();
    t->savetobuffer(b, "txt");
    EXPECT_EQ(b->text(), txt);
    obj__freeandnil(b);
    // Every run keeps its looks; every paragraph its alignment (justified text reads as left).
    const std::string doc = t->chars->text();
    size_t from = 0;
    for (const tpara& p : s.paras) {
      const int32_t want = std::string(p.align) == "center" ? 1 : std::string(p.align) == "end" ? 2 : 0;
      for (const trun& r : p.runs) {
        const std::string text = towin(r.text);
        const size_t at = doc.find(text, from);
        ASSERT_NE(at, std::string::npos) << r.text;
        from = at + text.size();
        const tstyle& st = styleof(r.style);
        for (size_t i = 0; i < text.size(); ++i) {
          const int32_t pos = int32_t(at + i) + 1;
          if (text[i] == '\n') continue;
          const ttextinfo& si = t->styles[t->slotat(pos)];
          SCOPED_TRACE(r.text + " at " + std::to_string(i));
          EXPECT_EQ(si.bold != 0, st.bold);
          EXPECT_EQ(si.italic != 0, st.italic);
          EXPECT_EQ(si.underline != 0, st.underline);
          EXPECT_EQ(si.strikeout != 0, st.strike);
          EXPECT_EQ(si.size, st.size);
          EXPECT_EQ(si.color, st.color);
          EXPECT_EQ(si.highlight, st.highlight);
          EXPECT_EQ(t->alignat(pos), want);
        }
      }
    }
    obj__freeandnil(t);
  }
}

}  // namespace
