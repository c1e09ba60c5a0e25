// Load and save dispatchers: readers chosen by the sniffed format code, writers by extension, the
// zlib and base64 layers, the work copy and the record fix-up, and the front ends. Image files are
// made at test time with the system's netpbm tools, zlib streams with the system's Python, zip
// archives with zip and base64 text with coreutils; stand-in readers and writers record what the
// dispatcher hands them.
#include "wendimg/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendio/files.h"
#include "wendroot/b64.h"
#include "wendroot/str9.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct binderstart : ::testing::Environment {
  void SetUp() override { win__apistart(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

std::string g_dir;



int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// What the stand-in readers saw.
struct tseen {
  std::string code;
  std::string head;  // first 8 bytes of the data
  int32_t bits = 0;  // depth of the image they were given
  int calls = 0;
} g_seen;

bool readerfor(const char* code, tobjectex* image, tstrvar data, bool ok) {
  g_seen.code = code;
  g_seen.head = str__gettext(data, 0, 8);
  g_seen.bits = img__bits(image);
  ++g_seen.calls;
  // A reader may change depth and size: 32 bits, 5 x 4, red.
  img__setbits(image, 32);
  img__setsize(image, 5, 4);
  img__fillrgba(image, 255, 0, 0, 255);
  return ok;
}

bool pngreader(tobjectex* i, tstrvar d, const std::string&, std::string&) { return readerfor("PNG", i, d, true); }
bool bmpreader(tobjectex* i, tstrvar d, const std::string& hint, std::string&) {
  return readerfor(("BMP" + hint).c_str(), i, d, true);
}
bool gifreader(tobjectex* i, tstrvar d, const std::string&, std::string&) { return readerfor("GIF", i, d, true); }
bool jpgreader(tobjectex* i, tstrvar d, const std::string&, std::string& e) {
  e = "Data corrupt";
  return readerfor("JPG", i, d, false);
}

// What the stand-in writers saw.
struct twritten {
  std::string ext;
  std::string options;
  int32_t width = 0, count = 0;
} g_written;

bool writerfor(const char* ext, tobjectex* image, tstrvar data, std::string& options) {
  g_written.ext = ext;
  g_written.options = options;
  g_written.width = img__width(image);
  g_written.count = img__animinfo(image).count;
  img__optsetint(options, "info.written", {1}, options);
  str__settext(data, std::string("out:") + ext);
  return true;
}
bool pngwriter(tobjectex* i, tstrvar d, std::string& o, std::string&) { return writerfor("png", i, d, o); }
bool gifwriter(tobjectex* i, tstrvar d, std::string& o, std::string&) { return writerfor("gif", i, d, o); }
bool jpgwriter(tobjectex* i, tstrvar d, std::string& o, std::string&) { return writerfor("jpg", i, d, o); }
bool teawriter(tobjectex* i, tstrvar d, std::string& o, std::string&) { return writerfor("tea", i, d, o); }

class Dispatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_dir = tw__testdir("dispatch");
    // A 3 x 2 colour picture in the plain PPM form, converted by the netpbm tools.
    tw__writeall(g_dir + "/a.ppm", "P3\n3 2\n255\n255 0 0 0 255 0 0 0 255\n9 9 9 200 100 50 1 2 3\n");
    tw__writeall(g_dir + "/a.pbm", "P1\n3 2\n1 0 1\n0 1 0\n");
    const std::string d = g_dir;
    ASSERT_EQ(run("cd " + d + " && pnmtopng a.ppm > a.png 2>/dev/null && ppmtobmp a.ppm > a.bmp 2>/dev/null"
                  " && ppmtogif a.ppm > a.gif 2>/dev/null && pnmtojpeg a.ppm > a.jpg 2>/dev/null"
                  " && pbmtoxbm a.pbm > a.xbm 2>/dev/null && ppmtotga -rgb a.ppm > a.tga 2>/dev/null"),
              0);
    ASSERT_EQ(run("cd " + d + " && /usr/bin/python3 -c \"import zlib,sys; "
                  "p=open('a.png','rb').read(); open('z1.bin','wb').write(zlib.compress(p)); "
                  "open('z1cut.bin','wb').write(zlib.compress(p)[:-8]); "
                  "open('z2.bin','wb').write(zlib.compress(zlib.compress(p)))\""),
              0);
    ASSERT_EQ(run("cd " + d + " && zip -q a.zip a.png && printf 'b64:' > b64.txt && base64 a.png >> b64.txt"
                  " && printf 'B64:' > b64u.txt && base64 -w0 a.png >> b64u.txt"
                  " && printf 'data:image/png;base64,' > url.txt && base64 -w0 a.png >> url.txt"),
              0);
  }
  void SetUp() override {
    img__setreader("PNG", pngreader);
    img__setreader("BMP", bmpreader);
    img__setreader("GIF", gifreader);
    img__setreader("JPG", jpgreader);
    img__setwriter("png", pngwriter);
    img__setwriter("gif", gifwriter);
    img__setwriter("jpeg", jpgwriter);
    img__setwriter("tea", teawriter);
    g_seen = tseen{};
    g_written = twritten{};
  }
  void TearDown() override {
    for (const char* c : {"PNG", "BMP", "GIF", "JPG"}) img__setreader(c, nullptr);
    for (const char* e : {"png", "gif", "jpg", "tea"}) img__setwriter(e, nullptr);
  }
  static std::string file(const std::string& name) { return "C:" + g_dir + "/" + name; }
  static tstr8* bytes(const std::string& name) { return str__newtext(tw__readall(g_dir + "/" + name)); }
};

TEST_F(Dispatch, DetectsFilesMadeBySystemTools) {
  struct detectcase {
    const char* file;
    const char* code;
    bool image;
    bool b64;
  };
  const detectcase cases[] = {{"a.png", "PNG", true, false}, {"a.bmp", "BMP", true, false},
                              {"a.gif", "GIF", true, false}, {"a.jpg", "JPG", true, false},
                              {"a.xbm", "XBM", true, false}, {"a.tga", "TGA", true, false},
                              {"z1.bin", "ZIP", false, false}, {"a.zip", "ZIP", false, false},
                              {"b64.txt", "PNG", true, true}, {"b64u.txt", "PNG", true, true},
                              {"a.ppm", "PPM", true, false}};
  for (const detectcase& c : cases) {
    tstr8* s = bytes(c.file);
    const std::string before = str__text(s);
    std::string code = "x";
    bool b64 = false;
    EXPECT_EQ(img__detectformat(s, code, b64), c.image) << c.file;
    EXPECT_EQ(code, c.code) << c.file;
    EXPECT_EQ(b64, c.b64) << c.file;
    EXPECT_EQ(str__text(s), before) << c.file;
    str__free(s);
  }
  tstr8* none = nullptr;
  std::string code = "x";
  bool b64 = true;
  EXPECT_FALSE(img__detectformat(none, code, b64));
  EXPECT_EQ(code, "");
  EXPECT_FALSE(b64);
  // Base64 of base64 is not opened twice.
  tstr8* twice = str__newtext("b64:" + b64__encodetext("b64:" + b64__encodetext(tw__readall(g_dir + "/a.png"), 0, false, false, false), 0, false, false, false));
  EXPECT_FALSE(img__detectformat(twice, code, b64));
  EXPECT_EQ(code, "");
  str__free(twice);
}

TEST_F(Dispatch, LoadPicksReaderBySniffedCode) {
  struct loadcase {
    const char* file;
    bool ok;
    const char* reader;  // "" when no reader runs
    const char* error;
  };
  const loadcase cases[] = {
      {"a.png", true, "PNG", "Task failed"},
      {"a.bmp", true, "BMP", "Task failed"},
      {"a.gif", true, "GIF", "Task failed"},
      {"a.jpg", false, "JPG", "Data corrupt"},        // the reader's own error
      {"a.xbm", false, "", "Task failed"},            // a row whose reader is not registered
      {"z1.bin", true, "PNG", "Task failed"},         // one zlib layer is opened
      {"z1cut.bin", true, "PNG", "Task failed"},      // cut short: the reader gets the part it holds
      {"z2.bin", false, "", "Unknown format"},        // never two
      {"a.zip", false, "", "Data corrupt"},           // looks like packed data but is no zlib stream
      {"b64.txt", true, "PNG", "Task failed"},        // marked base64, line-broken
      {"b64u.txt", true, "PNG", "Task failed"},       // marker in capitals
  };
  for (const loadcase& c : cases) {
    g_seen = tseen{};
    tbasicimage* im = img__new24(2, 2);
    std::string error;
    EXPECT_EQ(img__fromfile(im, file(c.file), error), c.ok) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
    EXPECT_EQ(g_seen.code, c.reader) << c.file;
    if (g_seen.code == "PNG") {
      EXPECT_EQ(g_seen.head, "\x89PNG\r\n\x1A\n") << c.file;  // the raw bytes reach the reader
    }
    if (c.ok) {
      EXPECT_EQ(img__bits(im), 32) << c.file;  // without a work copy the reader may change depth
      EXPECT_EQ(img__width(im), 5);
    }
    obj__freeandnil(im);
  }
  // The file system's error passes through.
  tbasicimage* im = img__new24(2, 2);
  std::string error, fserror;
  tstr9* none = str__new9();
  EXPECT_FALSE(io__loadfile(file("missing.png"), none, fserror));
  str__free9(none);
  g_seen = tseen{};
  EXPECT_FALSE(img__fromfile(im, file("missing.png"), error));
  EXPECT_EQ(error, fserror);
  EXPECT_EQ(g_seen.calls, 0);
  tstr8* text = str__newtext("just some words, not a picture");
  EXPECT_FALSE(img__fromdata(im, text, error));
  EXPECT_EQ(error, "Unknown format");
  str__free(text);
  obj__freeandnil(im);
}

TEST_F(Dispatch, TargetDepthWorkCopyAndRecordFixUp) {
  // A 16-bit target fails before the data is looked at.
  tbasicimage* deep = img__new(16, 2, 2);
  std::string error;
  EXPECT_FALSE(img__fromfile(deep, file("a.png"), error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(g_seen.calls, 0);
  obj__freeandnil(deep);

  // With the work copy the image takes the new size but keeps its depth and gets the pixels.
  tbasicimage* im = img__new24(2, 2);
  ASSERT_TRUE(img__fromfileex(im, file("a.bmp"), "hint", true, error));
  EXPECT_EQ(g_seen.code, "BMPhint");
  EXPECT_EQ(g_seen.bits, 24);
  EXPECT_EQ(img__bits(im), 24);
  EXPECT_EQ(img__width(im), 5);
  EXPECT_EQ(img__height(im), 4);
  EXPECT_EQ(img__pixel(im, 3, 4), rgb__make(255, 0, 0));

  // A picture loaded into an image that held a strip: one cell of the new size.
  tanimationinformation& ai = img__animinfo(im);
  ai.count = 3;
  ai.cellwidth = 1;
  ai.cellheight = 1;
  ASSERT_TRUE(img__fromfile(im, file("a.png"), error));  // the PNG row resets the record
  EXPECT_EQ(img__animinfo(im).count, 1);
  EXPECT_EQ(img__animinfo(im).cellwidth, 5u);
  EXPECT_EQ(img__animinfo(im).cellheight, 4u);
  ai.count = 3;
  ai.cellwidth = 0;  // a zero cell size is fixed whatever the reader did
  ASSERT_TRUE(img__fromfile(im, file("a.bmp"), error));
  EXPECT_EQ(img__animinfo(im).cellwidth, 5u);
  obj__freeandnil(im);
}

TEST_F(Dispatch, FrontEnds) {
  tbasicimage* im = img__new24(2, 2);
  const std::string png = tw__readall(g_dir + "/a.png");
  std::string error;
  EXPECT_TRUE(img__frommemory(im, png.data(), static_cast<int64_t>(png.size()), error));
  EXPECT_EQ(g_seen.code, "PNG");

  g_seen = tseen{};
  tstr8* url = bytes("url.txt");
  url->lock();
  EXPECT_TRUE(img__fromdataurl(im, url));
  EXPECT_EQ(g_seen.code, "PNG");
  EXPECT_EQ(str__text(url), png);  // decoded in place
  url->unlock();
  str__free(url);

  // Number lists: the bytes handed on, as a table.
  struct numcase {
    const char* text;
    bool ok;
    std::string bytes;
  };
  const numcase cases[] = {
      {"[137, 80, 78, 71]", true, "\x89PNG"},
      {"(1,2((", false, ""},
      {"[1][2]", false, ""},
      {"(1)[2]", true, std::string("\x02", 1)},  // each first bracket empties the output
      {"9,300,7", true, std::string("\x09", 1)},   // out of range dropped, the last stays pending
      {"5)", true, "\x05"},
      {"5),", true, "\x05\x05"},                   // ")" keeps the pending number
      {"1\t2\r\n3,", true, "{"},                   // 123
      {"12a3,", true, "\x03"},                      // other characters drop the pending number
      {"99999999999999999999999,65,", true, "A"},  // a long digit run saturates, never overflows
  };
  for (const numcase& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(img__numberstobytes(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
  std::string list = "[";
  for (unsigned char ch : png) list += std::to_string(ch) + ",";
  list += "]";
  g_seen = tseen{};
  tstr8* nums = str__newtext(list);
  nums->lock();
  EXPECT_TRUE(img__fromnumbers(im, nums));
  EXPECT_EQ(g_seen.code, "PNG");
  nums->unlock();
  str__free(nums);
  tstr8* bad = str__newtext("((1");
  bad->lock();
  EXPECT_FALSE(img__fromnumbers(im, bad));
  bad->unlock();
  str__free(bad);
  obj__freeandnil(im);
}

TEST_F(Dispatch, SavePicksWriterByExtension) {
  tbasicimage* im = img__new32(4, 3);
  struct savecase {
    const char* ext;
    bool ok;
    const char* writer;
  };
  const savecase cases[] = {{"png", true, "png"},          {"PNG", true, "png"},         {".png", true, "png"},
                            {"C:\\pics\\x.PNG", true, "png"}, {"jif", true, "jpg"},       {"JPG", true, "jpg"},
                            {"abc", false, ""},            {"rle8", false, ""},           {"", false, ""}};
  for (const savecase& c : cases) {
    g_written = twritten{};
    tstr8* out = str__new();
    std::string options, error;
    EXPECT_EQ(img__todata(im, out, c.ext, error), c.ok) << c.ext;
    EXPECT_EQ(g_written.ext, c.writer) << c.ext;
    if (!c.ok) {
      EXPECT_EQ(error, "Task failed") << c.ext;
    } else {
      EXPECT_EQ(str__text(out), std::string("out:") + c.writer);
    }
    str__free(out);
  }
  // Options: by reference to PNG (reports come back), by value to GIF, none to TEA.
  tstr8* out = str__new();
  std::string options = "quality:best", error;
  ASSERT_TRUE(img__save(im, out, "png", options, error));
  EXPECT_EQ(options, "quality:best|info.written:1");
  options = "delay:5";
  ASSERT_TRUE(img__save(im, out, "gif", options, error));
  EXPECT_EQ(g_written.options, "delay:5");
  EXPECT_EQ(options, "delay:5");
  ASSERT_TRUE(img__save(im, out, "tea", options, error));
  EXPECT_EQ(g_written.options, "");
  str__free(out);
  obj__freeandnil(im);
}

TEST_F(Dispatch, StripsAreCutForSingleFrameFormats) {
  tbasicimage* strip = img__new32(30, 10);
  img__fillarea(strip, area__make(0, 0, 9, 9), 255, 0, 0, 255);
  img__fillarea(strip, area__make(10, 0, 29, 9), 0, 0, 255, 255);
  tanimationinformation& ai = img__animinfo(strip);
  ai.count = 3;
  ai.cellwidth = 10;
  ai.cellheight = 10;
  tstr8* out = str__new();
  std::string options, error;
  ASSERT_TRUE(img__save(strip, out, "png", options, error));
  EXPECT_EQ(g_written.width, 10);
  EXPECT_EQ(g_written.count, 1);
  options = "nonanimatedformatssaveimagestrip";
  ASSERT_TRUE(img__save(strip, out, "png", options, error));
  EXPECT_EQ(g_written.width, 30);
  EXPECT_EQ(g_written.count, 3);
  options.clear();
  ASSERT_TRUE(img__save(strip, out, "gif", options, error));
  EXPECT_EQ(g_written.width, 30);
  EXPECT_EQ(img__animinfo(strip).count, 3);  // the caller's record is untouched
  str__free(out);
  obj__freeandnil(strip);
}

TEST_F(Dispatch, SaveToFile) {
  tbasicimage* im = img__new24(3, 3);
  std::string options = "quality:good", error;
  ASSERT_TRUE(img__tofileex(im, file("out.jpg"), "out.jpg", options, error)) << error;
  EXPECT_EQ(tw__readall(g_dir + "/out.jpg"), "out:jpg");
  EXPECT_EQ(options.rfind("info.filename:", 0), 0u);  // put in front, ":" and "|" removed
  EXPECT_NE(options.find("|quality:good"), std::string::npos);
  // A format whose writer is not there yet leaves no file behind.
  EXPECT_FALSE(img__tofile(im, file("out.rle8"), "rle8", error));
  EXPECT_FALSE(std::filesystem::exists(g_dir + "/out.rle8"));
  obj__freeandnil(im);
}

}  // namespace
