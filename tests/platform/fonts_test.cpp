// Font faces: names resolved through fontconfig, and the installed families listed for choosers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/fonts.h"
#include "platform/core/lasterror.h"
#include "platform/core/testing_gdi.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_text.h"
#include "gdi_testutil.h"
#include "support/testutil.h"

namespace {

std::string basename(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// What fc-match, Debian's own tool, says a name resolves to.
std::string fcmatch(const std::string& pattern) {
  std::string cmd = "fc-match --format='%{family[0]}' '" + pattern + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  char buf[256];
  while (p && fgets(buf, sizeof buf, p.get())) out += buf;
  return out;
}

struct seen {
  std::vector<std::string> faces;
  std::vector<std::string> styles;
  std::vector<DWORD> types;
  int stopafter = -1;
};

int CALLBACK collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
  auto* s = reinterpret_cast<seen*>(data);
  // The face name sits at byte 28 of the record, and the full record is an ENUMLOGFONTEXA.
  const char* face = reinterpret_cast<const char*>(lf) + 28;
  s->faces.emplace_back(face, strnlen(face, 32));
  s->styles.emplace_back(reinterpret_cast<const char*>(reinterpret_cast<const ENUMLOGFONTEXA*>(lf)->elfStyle));
  s->types.push_back(type);
  EXPECT_GT(tm->tmHeight, 0);
  if (s->stopafter >= 0 && static_cast<int>(s->faces.size()) >= s->stopafter) return 0;
  return 1;
}

}  // namespace

TEST(Fonts, NamesResolveToTheMetricCompatibleFaces) {
  struct c {
    const char* face;
    LONG weight;
    BYTE italic;
    const char* family;
    const char* file;
  };
  for (c t : {c{"Arial", 0, 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
              c{"arial", 0, 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
              c{"Arial", FW_BOLD, 0, "Liberation Sans", "LiberationSans-Bold.ttf"},
              c{"Arial", FW_BOLD, 1, "Liberation Sans", "LiberationSans-BoldItalic.ttf"},
              c{"Courier New", 0, 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
              c{"Times New Roman", 0, 0, "Liberation Serif", "LiberationSerif-Regular.ttf"}}) {
    HFONT f = tw__makefont(t.face, -16, t.weight, t.italic);
    ASSERT_NE(f, nullptr) << t.face;
    EXPECT_EQ(plat__testfontfamily(f), t.family) << t.face;
    EXPECT_EQ(basename(plat__testfontfile(f)), t.file) << t.face << " " << t.weight;
    gdi32::DeleteObject(f);
  }
  // Other names go where fontconfig's own matching sends them.
  for (const char* face : {"DejaVu Sans Mono", "System", "No Such Face At All"}) {
    HFONT f = tw__makefont(face, 12);
    ASSERT_NE(f, nullptr) << face;
    EXPECT_EQ(plat__testfontfamily(f), fcmatch(face)) << face;
    gdi32::DeleteObject(f);
  }
  EXPECT_EQ(gdi32::CreateFontIndirectA(nullptr), nullptr);
}

TEST(Fonts, EqualRequestsShareOneFaceButStayIndependentObjects) {
  HFONT a = tw__makefont("Arial", -20), b = tw__makefont("Arial", -20);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(plat__testfontfile(a), plat__testfontfile(b));
  EXPECT_TRUE(gdi32::DeleteObject(a));
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  gdi32::SelectObject(dc, b);
  SIZE sz{};
  EXPECT_TRUE(gdi32::GetTextExtentPointA(dc, "Hello", 5, &sz));
  EXPECT_GT(sz.cx, 0);
  gdi32::DeleteDC(dc);
  gdi32::DeleteObject(b);
}

TEST(Fonts, FamilyEnumerationListsInstalledFaces) {
  HDC dc = plat__screendc();
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  seen s;
  int r = gdi32::EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&s), 0);
  EXPECT_EQ(r, 1);
  auto has = [&](const char* name) {
    return std::find(s.faces.begin(), s.faces.end(), name) != s.faces.end();
  };
  EXPECT_TRUE(has("Liberation Sans"));
  EXPECT_TRUE(has("Liberation Mono"));
  EXPECT_TRUE(has("DejaVu Sans"));
  // One entry per family, TrueType, names within 31 bytes.
  EXPECT_EQ(std::count(s.faces.begin(), s.faces.end(), "Liberation Sans"), 1);
  for (size_t i = 0; i < s.faces.size(); ++i) {
    EXPECT_LE(s.faces[i].size(), 31u);
    EXPECT_EQ(s.types[i], TRUETYPE_FONTTYPE);
  }

  // A face name lists that family's styles; a zero answer stops at once.
  std::strcpy(lf.lfFaceName, "liberation sans");
  seen styles;
  gdi32::EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&styles), 0);
  EXPECT_EQ(styles.faces.size(), 4u);
  EXPECT_NE(std::find(styles.styles.begin(), styles.styles.end(), "Bold Italic"), styles.styles.end());
  seen one;
  one.stopafter = 1;
  lf.lfFaceName[0] = 0;
  EXPECT_EQ(gdi32::EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&one), 0), 0);
  EXPECT_EQ(one.faces.size(), 1u);
  // Other character sets have no faces; bad arguments fail.
  lf.lfCharSet = 204;
  seen none;
  EXPECT_EQ(gdi32::EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&none), 0), 1);
  EXPECT_TRUE(none.faces.empty());
  EXPECT_EQ(gdi32::EnumFontFamiliesExA(nullptr, &lf, collect, 0, 0), 0);
  EXPECT_EQ(gdi32::EnumFontFamiliesExA(dc, nullptr, collect, 0, 0), 0);

  // The older enumeration gives the same families.
  seen old;
  gdi32::EnumFontsA(dc, nullptr, collect, reinterpret_cast<LPARAM>(&old));
  EXPECT_EQ(old.faces, s.faces);
  seen mono;
  gdi32::EnumFontsA(dc, "Liberation Mono", collect, reinterpret_cast<LPARAM>(&mono));
  EXPECT_EQ(mono.faces.size(), 4u);
}

// A font's widths are asked for code by code in any order, mixed with glyphs drawn; each code must
// measure as a load of its own glyph does, also where many codes show one glyph (the control codes
// and the code page's gaps show the missing glyph).
TEST(Fonts, EveryCodeMeasuresAsItsOwnGlyphLoad) {
  struct c {
    const char* face;   // measured
    const char* same;   // another name of the same face: its own sized font, its glyphs loaded one by one
    int32_t height, weight;
    bool mono, descending;
  };
  for (c t : {c{"Arial", "Liberation Sans", -23, 0, false, false}, c{"Arial", "Liberation Sans", -58, 0, false, true},
              c{"Arial", "Liberation Sans", 17, FW_BOLD, false, true},
              c{"Courier New", "Liberation Mono", -13, 0, true, false}}) {
    plat__fontrequest a{t.face, t.height, t.weight, false, t.mono}, b{t.same, t.height, t.weight, false, t.mono};
    std::shared_ptr<plat__font> fa = plat__fontget(a), fb = plat__fontget(b);
    ASSERT_TRUE(fa && fb) << t.face;
    ASSERT_NE(fa, fb);
    ASSERT_EQ(plat__fontfile(*fa), plat__fontfile(*fb));
    plat__fontglyph(*fa, 0x81);  // a gap of the code page, drawn before any width is asked
    for (int i = 0; i < 256; ++i) {
      const unsigned char code = static_cast<unsigned char>(t.descending ? 255 - i : i);
      EXPECT_EQ(plat__fontadvance(*fa, code), plat__fontglyph(*fb, code)->advance)
          << t.face << " " << t.height << " code " << int(code);
    }
  }
}

namespace {

// Every code's width of a few fonts: as a glyph load gives it, or as the width query does.
std::vector<int32_t> allwidths(bool glyphs) {
  struct req {
    const char* face;
    int32_t height, weight;
    bool italic, mono;
  };
  std::vector<int32_t> out;
  for (req r : {req{"Arial", -13, 0, false, false}, req{"Arial", -58, 0, false, false},
                req{"Arial", 17, FW_BOLD, false, false}, req{"Courier New", -13, 0, false, true},
                req{"Liberation Serif", -16, 0, true, false}}) {
    std::shared_ptr<plat__font> f = plat__fontget(plat__fontrequest{r.face, r.height, r.weight, r.italic, r.mono});
    EXPECT_TRUE(f) << r.face;
    for (int c = 0; c < 256 && f; ++c)
      out.push_back(glyphs ? plat__fontglyph(*f, static_cast<unsigned char>(c))->advance
                           : plat__fontadvance(*f, static_cast<unsigned char>(c)));
  }
  return out;
}

// The cache file with every width one more than it was (so widths read from it are told apart).
std::string widthsplusone(const std::string& text) {
  std::string out;
  size_t pos = text.find('\n') + 1;
  out = text.substr(0, pos);
  for (size_t eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1) {
    const size_t tab = text.find('\t', pos);
    out += text.substr(pos, tab + 1 - pos);
    std::string field;
    for (size_t i = tab + 1; i <= eol; ++i) {
      if (i < eol && text[i] != ',') {
        field += text[i];
        continue;
      }
      if (!field.empty()) out += std::to_string(std::stoi(field) + 1);
      out += i < eol ? ',' : '\n';
      field.clear();
    }
  }
  return out;
}

}  // namespace

// A font's widths measured in one run come back in later runs from the user's cache folder, but only
// from a file of the same FreeType and settings, for the same font file, size and synthesis; a
// damaged file is read as none, and the widths are measured again.
TEST(Fonts, WidthsKeptBetweenRunsComeBackOnlyFromAFileThatMatches) {
  const std::string d = tw__testdir("fontwidths");
  const std::string file = d + "/tunewick/fontwidths";
  std::vector<int32_t> want;
  {
    tw__envvar xdg("XDG_CACHE_HOME", d + "/none"), props("FREETYPE_PROPERTIES", std::nullopt);
    plat__testfontcachereload();
    want = allwidths(true);
  }
  tw__envvar xdg("XDG_CACHE_HOME", d), props("FREETYPE_PROPERTIES", std::nullopt);
  plat__testfontcachereload();
  EXPECT_EQ(allwidths(false), want);
  plat__testfontcachesave();
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string kept = tw__readall(file);
  plat__testfontcachereload();
  EXPECT_EQ(allwidths(false), want) << "read back";

  std::vector<int32_t> plusone = want;
  for (auto& w : plusone) ++w;
  const std::string marked = widthsplusone(kept);
  const size_t head = marked.find('\n'), eol = marked.find('\n', head + 1), tab = marked.find('\t', head);
  const size_t version = marked.find('\t') + 1, versionend = marked.find('\t', version);
  std::string otherfiles = marked;  // every row's font file renamed
  for (size_t at = 0; (at = otherfiles.find("\n/", at)) != std::string::npos; at += 2) otherfiles.insert(at + 1, "x");
  struct damage {
    const char* what;
    std::string text;
    std::optional<std::string> props;
    bool read;  // the file's widths are taken
  } rows[] = {
      {"the file as written", marked, std::nullopt, true},
      {"another FreeType", marked.substr(0, version) + "0.0.0" + marked.substr(versionend), std::nullopt, false},
      {"other FreeType settings", marked, std::string("truetype:interpreter-version=35"), false},
      {"rows of other font files", otherfiles, std::nullopt, false},
      {"a row a field short", marked.substr(0, marked.rfind(',', eol)) + marked.substr(eol), std::nullopt, false},
      {"a row with a letter", marked.substr(0, tab + 1) + "7x" + marked.substr(tab + 2), std::nullopt, false},
      {"a row with a huge width", marked.substr(0, tab + 1) + "99999999999" + marked.substr(tab + 2), std::nullopt, false},
      {"a row without its tab", marked.substr(0, tab) + "," + marked.substr(tab + 1), std::nullopt, false},
      {"the last line cut short", marked.substr(0, marked.size() - 3), std::nullopt, false},
      {"a file over the size cap", marked + std::string(2 << 20, 'k') + "\t" + std::string(255, ',') + "\n", std::nullopt,
       false},
  };
  for (const damage& r : rows) {
    SCOPED_TRACE(r.what);
    tw__writeall(file, r.text);
    tw__envvar p("FREETYPE_PROPERTIES", r.props);
    plat__testfontcachereload();
    const std::vector<int32_t> got = allwidths(false);
    if (r.read) EXPECT_EQ(got, plusone);
    else EXPECT_EQ(got, want);
  }
  plat__testfontcachereload();
}

// The face each name became comes back in later runs from the user's cache folder without asking
// fontconfig, but only while fontconfig's version, the environment it reads and every configuration
// file and font folder it used (or the user's own, present or not) are as they were; a damaged file,
// or a kept face whose file is gone, is read as none.
TEST(Fonts, MatchesKeptBetweenRunsComeBackOnlyWhileFontconfigsFilesAreUnchanged) {
  const std::string d = tw__testdir("fontmatches");
  const std::string file = d + "/cache/tunewick/fontmatches";
  mkdir((d + "/home").c_str(), 0755);
  tw__envvar home("HOME", d + "/home"), xdg("XDG_CACHE_HOME", d + "/cache"), lang("LANG", std::string("C.UTF-8"));
  auto faceof = [](const char* name) {
    std::shared_ptr<plat__font> f = plat__fontget(plat__fontrequest{name, -13, 0, false, false});
    return f ? basename(plat__fontfile(*f)) : std::string("none");
  };
  plat__testfontcachereload();
  ASSERT_EQ(faceof("Arial"), "LiberationSans-Regular.ttf");
  plat__testfontcachesave();
  const std::string kept = tw__readall(file);
  ASSERT_NE(kept.find("\nm\tArial|rn\t"), std::string::npos) << kept;
  plat__testfontcachereload();
  EXPECT_EQ(faceof("Arial"), "LiberationSans-Regular.ttf") << "read back";

  // The kept row names another face, so a face taken from the file is told apart.
  const std::string regular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  std::string marked = kept;
  marked.replace(marked.find(regular), regular.size(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const size_t row = marked.find("\nm\tArial|rn\t") + 1, rowend = marked.find('\n', row);
  const size_t watch = marked.find("\nw\t") + 1, watchend = marked.find('\n', watch);
  auto withrow = [&](const std::string& r) { return marked.substr(0, row) + r + marked.substr(rowend); };
  const std::string fields = marked.substr(row + 2, rowend - row - 2);  // "Arial|rn <tab> file ..."
  struct change {
    const char* what;
    std::string text;
    const char* made;  // a folder of the user's made before the run
    std::optional<std::string> lang;
    const char* want;
  } rows[] = {
      {"the file as written", marked, nullptr, std::string("C.UTF-8"), "DejaVuSans.ttf"},
      {"another language", marked, nullptr, std::string("de_DE.UTF-8"), "LiberationSans-Regular.ttf"},
      {"a configuration file changed", marked.substr(0, watchend) + "1" + marked.substr(watchend), nullptr,
       std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"the user's font folder made", marked, "/home/.fonts", std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"the user's configuration made", marked, "/home/.fonts.conf.d", std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"a kept face whose file is gone", withrow("m\tArial|rn\t/nonexistent.ttf\t0\tLiberation Sans\t0\t0"), nullptr,
       std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"a row a field short", withrow("m\t" + fields.substr(0, fields.rfind('\t'))), nullptr, std::string("C.UTF-8"),
       "LiberationSans-Regular.ttf"},
      {"a row with a bad index", withrow("m\t" + std::string(fields).replace(fields.find(".ttf\t0") + 5, 1, "x")),
       nullptr, std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"a line of no kind", marked + "x\ty\tz\n", nullptr, std::string("C.UTF-8"), "LiberationSans-Regular.ttf"},
      {"the last line cut short", marked.substr(0, marked.size() - 1), nullptr, std::string("C.UTF-8"),
       "LiberationSans-Regular.ttf"},
  };
  for (const change& r : rows) {
    SCOPED_TRACE(r.what);
    tw__writeall(file, r.text);
    if (r.made) mkdir((d + r.made).c_str(), 0755);
    tw__envvar l("LANG", r.lang);
    plat__testfontcachereload();
    EXPECT_EQ(faceof("Arial"), r.want);
    if (r.made) rmdir((d + r.made).c_str());
  }
  plat__testfontcachereload();
}
