// Content sniffing: one fixture per format code (public formats made at test time by ffmpeg, sox,
// zip and zlib, the system's own formats built by hand), the signatures that collide, offsets, the
// markup test and its converter hook, every prefix of every fixture (no read past the data under
// ASan), and the image-type table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wendio/sniff.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

// Runs win__apistart while the namespace's constants are initialised; the 0 has no meaning of its
// own.
const int started = (win__apistart(), 0);

// A file that can't be opened gives an empty string, not an error, so made checks for empty data
// itself.
std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs a command (in the fixture folder) that writes `file` and returns the file's bytes.
const std::string& tooldir() {
  // A function-local static, so the folder is set up once and every command and later read shares
  // it.
  static const std::string dir = tw__testdir("sniff_tools");
  return dir;
}

// Any earlier output is removed first, so a command that fails can't pass on a leftover file. The
// checks are EXPECT and not ASSERT because ASSERT can't be used in a function that returns a
// value.
std::string made(const std::string& cmd, const std::string& file) {
  const std::string& dir = tooldir();
  const std::string path = dir + "/" + file;
  std::remove(path.c_str());
  const std::string full = "cd " + dir + " && " + cmd + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(full.c_str()), 0) << full;
  const std::string data = readfile(path);
  EXPECT_FALSE(data.empty()) << full;
  return data;
}

// The pictures come from one ffmpeg run (starting it is the slow part).
std::string image(const std::string& file) {
  // The static's initialiser runs the command on the first call only; later calls just read their
  // file. made checks g.tga, the last output, and a picture that is missing would come back empty
  // and fail its own fixture.
  static const bool once = [] {
    std::string cmd = "ffmpeg -v error -y -f lavfi -i color=red:s=16x16";
    for (const char* f : {"a.bmp", "a.png", "a.jpg", "a.ico", "a.gif", "a.ppm", "a.pgm", "a.pbm"})
      cmd += std::string(" -frames:v 1 ") + f;
    // The pixel formats are set explicitly so that one TGA is in colour and the other is grey.
    cmd += " -frames:v 1 -pix_fmt bgr24 a.tga -frames:v 1 -pix_fmt gray g.tga";
    return !made(cmd, "g.tga").empty();
  }();
  (void)once;
  return readfile(tooldir() + "/" + file);
}

// Pads with zero bytes up to padto and never shortens: five values with padto 88 give 88 bytes,
// while a list already longer than padto is kept whole.
std::string bytes(std::initializer_list<int> v, size_t padto = 0) {
  std::string s;
  for (int x : v) s += static_cast<char>(x);
  if (s.size() < padto) s.resize(padto, '\0');
  return s;
}

// n goes in as the room available, compressBound's worst case, and comes back as the length used,
// so the string has to be cut to it. The level also changes the second header byte: 0x5E for level
// 2, 0x9C for 6 and 0xDA for 9, which is why the fixtures use several levels.
std::string zlibpack(const std::string& in, int level) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
            static_cast<uLong>(in.size()), level);
  out.resize(n);
  return out;
}

// code starts as "stale", so a sniffer that finds nothing but forgets to clear its result fails
// the comparison with "". With paged set, the same bytes go through a tstr9 instead of a tstr8;
// the answers must agree.
std::string sniffof(const std::string& data, int64_t start = 0, bool paged = false) {
  std::string code = "stale";
  if (paged) {
    tstr9* s = str__new9();
    s->settext(data);
    io__sniffat(s, start, code);
    str__free9(s);
  } else {
    tstr8* s = str__newtext(data);
    io__sniffat(s, start, code);
    str__free(s);
  }
  return code;
}

// what is only the label printed on failure. An empty code means that nothing must be recognised.
struct fixture {
  std::string what;
  std::string data;
  std::string code;
};

// Runs outside tools and packs data, so tests should take the list from fixtures and not call this
// directly.
std::vector<fixture> makefixtures() {
  const std::string bmp = image("a.bmp");
  // A bitmap information header in little-endian form: size 40, width 16, height 16, 1 plane, 24
  // bits and compression 0 at offset 16. One fixture replaces just bytes 16 to 19 with 6, and the
  // header must then be refused.
  std::string dib40 = bytes({40, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0}, 40);
  std::string ourzip = "some text to pack, some text to pack";
  tstr8* z = str__newtext(ourzip);
  // Packs the string in place, so the bytes read back from z are the compressed ones.
  zip__compress(z);
  ourzip = str__text(z);
  str__free(z);
  // Only the shared first 8 bytes, the tag and a size. The four letters that tell MIDI, animated
  // cursor and WAV apart follow at offset 8.
  const std::string riff = "RIFF" + bytes({0x10, 0, 0, 0});
  // Many entries are near misses with an empty code, placed beside the format they resemble. The
  // text picture pair tests a search limit: a tilde at offset 203 is found, one at 403 is not.
  // Signatures give upper-case codes while the markup test gives "htm" or "xml". A byte-order mark
  // before a tag gives TXT, so the signatures are tried before the markup.
  return {
      {"BMP by ffmpeg", bmp, "BMP"},
      {"lower-case bm is not BMP", "bm" + std::string(30, ' '), ""},
      {"bitmap information header", dib40, "DIB"},
      {"information header with compression 6", dib40.substr(0, 16) + bytes({6, 0, 0, 0}) + dib40.substr(20), ""},
      {"placeable metafile", bytes({0xD7, 0xCD, 0xC6, 0x9A}, 22), "WMF"},
      {"enhanced metafile", bytes({1, 0, 0, 0, 0x6C}, 88), "EMF"},
      {"PNG by ffmpeg", image("a.png"), "PNG"},
      {"PNG cells", "png-Cells1 rest", "PNGC"},
      {"JFIF text at the start", "jfif and more", "JPG"},
      {"JPEG by ffmpeg", image("a.jpg"), "JPG"},
      {"JPGT", "JPGT0001", "JPGT"},
      {"JPG-E1", "jpg-e1xx", "JPGE"},
      {"JPG-CELLS1", "JPG-CELLS1xx", "JPGC"},
      {"icon by ffmpeg", image("a.ico"), "ICO"},
      {"icon with a zero type", bytes({0, 0, 0, 0, 1, 0}, 22), "ICO"},
      {"cursor", bytes({0, 0, 2, 0, 1, 0, 16, 16}, 22), "ICO"},
      {"six zero bytes", bytes({}, 6), ""},
      {"animated cursor", riff + "ACON" + "anih", "ANI"},
      {"strip", "TPF0" + bytes({4}) + "TSAN" + bytes({4}) + "SAN1", "SAN"},
      {"TPF0 of another class", "TPF0" + bytes({4}) + "TFOO", ""},
      {"PIC8", "pic8....", "PIC8"},
      {"RLE32", "RLE32" + bytes({21}), "RLE32"},
      {"RLE8", "rle8" + bytes({20}), "RLE8"},
      {"RLE6", "RLE6" + bytes({20}), "RLE6"},
      {"OMI", "OMI1", "OMI"},
      {"GIF by ffmpeg", image("a.gif"), "GIF"},
      {"gif in lower case", "gif89a", "GIF"},
      {"VB01", "vb01", "VBMP"},
      {"PPM by ffmpeg", image("a.ppm"), "PPM"},
      {"text starting with P6", "P6 is not a picture here", "PPM"},
      {"PGM by ffmpeg", image("a.pgm"), "PGM"},
      {"PBM by ffmpeg", image("a.pbm"), "PBM"},
      {"X bitmap", "#define x_width 8\n", "XBM"},
      {"text picture with a tilde", "t3 " + std::string(200, '.') + "~", "TEP"},
      {"text picture without a tilde", "T3 " + std::string(400, '.') + "~", ""},
      {"text picture by version digit", "Te5 rest", "TEP"},
      {"TEA", "tea2#16#16", "TEA"},
      {"TEM", "TEM1#", "TEM"},
      {"TEH", "teh1#", "TEH"},
      {"TEB", "TEB1#", "TEB"},
      {"TEC", "TEC1#", "TEC"},
      {"T24", "aceg", "T24"},
      {"ANM", "ANM:", "ANM"},
      {"AAN", "aan#", "AAN"},
      {"AAS", "#Init", "AAS"},
      {"GR8", "GR8:", "GR8"},
      {"BW1", "bw1:", "BW1"},
      {"LIG", "LIG#", "LIG"},
      {"B12", "B12#", "B12"},
      {"B04", "b04#", "B04"},
      {"YUV", "YUV:", "YUV"},
      {"RAW24", "RAW" + bytes({0x18}), "RAW24"},
      {"raw with another depth", "RAW" + bytes({0x20}), ""},
      {"IMG32", "img32:", "IMG32"},
      {"TJ32", "TJ32::", "TJ32"},
      {"TGA by ffmpeg (colour, packed)", image("a.tga"), "TGA"},
      {"TGA by ffmpeg (grey, packed)", image("g.tga"), "TGA"},
      {"MIDI", "MThd" + bytes({0, 0, 0, 6}), "MID"},
      {"RIFF MIDI", riff + "RMID", "MID"},
      {"WAV by sox", made("sox -n -r 8000 -c 1 a.wav trim 0 0.01", "a.wav"), "WAV"},
      {"RIFF of another kind", riff + "AVI LIST", ""},
      {"MP3 by ffmpeg", made("ffmpeg -v error -y -f lavfi -i sine=d=0.1 -id3v2_version 3 a.mp3", "a.mp3"), "MP3"},
      {"MP3 frame head", bytes({0xFF, 0xFB, 0x90, 0x44, 0}), "MP3"},
      {"WMA", bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6}), "WMA"},
      {"PCS", "pcs1#", "PCS"},
      {"SSD", "SSD1#", "SSD"},
      {"B64", "b64:iVBORw0KGgo=", "B64"},
      {"zlib by us", ourzip, "ZIP"},
      {"zlib level 6", zlibpack("abcabcabc", 6), "ZIP"},
      {"zlib level 9", zlibpack("abcabcabc", 9), "ZIP"},
      {"zlib level 2", zlibpack("abcabcabc", 2), "ZIP"},
      {"zip archive by zip", made("printf hello > h.txt && zip -q a.zip h.txt", "a.zip"), "ZIP"},
      {"empty zip archive", bytes({'P', 'K', 5, 6}, 22), "ZIP"},
      {"7z", bytes({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4}), "7Z"},
      {"IOC", "c!1", "IOC"},
      {"IOR", "C!0", "IOR"},
      {"EXE", "mzp", "EXE"},
      {"DLL", "MZ" + bytes({0x90, 0}), "DLL"},
      {"MZ with another byte", "MZ" + bytes({0x51, 0}), ""},
      {"shell link", "L" + bytes({0, 0, 0, 1, 0x14, 2}), "LNK"},
      {"SFM", "FPS_VER: V0.1", "SFM"},
      {"FPS", "fps_ver: v1.0", "FPS"},
      {"UDOC", "UniDoc1.0", "UDOC"},
      {"YWD", "YWD1", "YWD"},
      {"YRD", "yrd1", "YRD"},
      {"RTF", "{\\rtf1\\ansi", "RTF"},
      {"byte-order mark before markup", "\xEF\xBB\xBF<html>", "TXT"},
      {"ALARMS", "[Alarm]\r\n", "ALARMS"},
      {"html tag in capitals", "Hello <HTML>there", "htm"},
      {"xml declaration", "<?xml version=\"1.0\"?><html>", "xml"},
      {"paragraph first, html later", "<p>one</p>\n<!DOCTYPE HTML>", "htm"},
      {"text with no markup", "plain < text > here", ""},
      {"one byte B", "B", ""},
  };
}

const std::vector<fixture>& fixtures() {
  // Built on first use and kept, so both tests that walk the list share one run of the tools.
  static const std::vector<fixture> all = makefixtures();
  return all;
}

TEST(Sniff, OneFixturePerCode) {
  (void)started;
  // Live counts of both string classes before the loop. sniffof frees its own strings, so a higher
  // count afterwards means that a sniffing call left one behind.
  const int32_t live8 = track__count(track__str8), live9 = track__count(track__str9);
  for (const fixture& f : fixtures()) {
    EXPECT_EQ(sniffof(f.data), f.code) << f.what;
    EXPECT_EQ(sniffof(f.data, 0, true), f.code) << f.what << " (paged)";
  }
  EXPECT_EQ(track__count(track__str8), live8);
  EXPECT_EQ(track__count(track__str9), live9);
}

TEST(Sniff, EveryPrefixAndOffsetStaysInsideTheData) {
  // Every prefix of every fixture, from offsets before, at and past its end: nothing reads beyond
  // the data (ASan), and a code is reported exactly when one is found.
  for (const fixture& f : fixtures()) {
    // Prefixes stop at 40 bytes, which keeps the number of strings and calls small even for the
    // larger fixtures.
    const size_t top = std::min<size_t>(f.data.size(), 40);
    for (size_t k = 0; k <= top; ++k) {
      tstr8* s = str__new();
      ASSERT_TRUE(s->setlen(static_cast<int64_t>(k)));
      // Skipped for length 0, where nothing needs copying and the data pointer need not be valid.
      if (k > 0) std::memcpy(s->data, f.data.data(), k);
      // For k = 10 the offsets are -1, 0, 1, 9, 10 and 15. For k = 0 each one but 0 lies outside
      // the data.
      for (int64_t start : {int64_t{-1}, int64_t{0}, int64_t{1}, static_cast<int64_t>(k) - 1, static_cast<int64_t>(k),
                            static_cast<int64_t>(k) + 5}) {
        std::string code;
        // The answer is ignored on purpose: what counts here is that the call stays within the
        // data.
        io__sniffx(s, start, code);
      }
      std::string code;
      const bool found = io__sniff(s, code);
      // The return value and the code must agree, so callers may test either one.
      EXPECT_EQ(found, !code.empty());
      if (k == 0) {
        EXPECT_EQ(code, "");
      }
      str__free(s);
    }
  }
}

TEST(Sniff, OffsetsAndEntryPoints) {
  // A bitmap file's information header sits at 14; a PNG embedded after other data is found there.
  const std::string bmp = image("a.bmp");
  // The file header of a BMP takes 14 bytes, so starting there skips the "BM" signature and meets
  // the information header.
  EXPECT_EQ(sniffof(bmp, 14), "DIB");
  const std::string png = image("a.png");
  // An icon's 6-byte header and one 16-byte entry make 22 bytes, so the picture starts at offset
  // 22. The same data is ICO from 0 and PNG from 22.
  const std::string wrapped = bytes({0, 0, 1, 0, 1, 0}, 22) + png;
  EXPECT_EQ(sniffof(wrapped, 22), "PNG");
  EXPECT_EQ(sniffof(wrapped, 22, true), "PNG");
  EXPECT_EQ(sniffof(wrapped, 0), "ICO");
  // The tilde of a text picture counts from the buffer's own start, the markup test too.
  const std::string tep = "~xx T4 data";
  // The picture text starts at 4 and its only tilde is at 0, before the offset. Counting from the
  // offset would find none.
  EXPECT_EQ(sniffof(tep, 4), "TEP");
  // Offset 3 falls inside the tag and leaves "ml> and so on", so a match shows that the markup
  // test ignores the offset. The next call does the same with an offset far past the end.
  EXPECT_EQ(sniffof("<html> and so on", 3), "htm");
  EXPECT_EQ(sniffof("<html>", 100), "htm");

  std::string code = "stale";
  tstr8* none = nullptr;
  EXPECT_FALSE(io__sniff(none, code));
  // A null string returns false and still clears the old code.
  EXPECT_EQ(code, "");
  tstr8* empty = str__new();
  EXPECT_FALSE(io__sniff2(empty, code));
  // An ordinary string passed to io__sniff2 stays with the caller and must be freed here, unlike
  // the temporary below.
  str__free(empty);
  tstr8* t = str__newtemptext("GIF89a");
  EXPECT_TRUE(io__sniff2(t, code));
  EXPECT_EQ(code, "GIF");
  EXPECT_EQ(t, nullptr);  // a temporary is freed by the call
  // The markup test alone skips the signatures.
  tstr8* m = str__newtext("\xEF\xBB\xBF<html>");
  // The same bytes give TXT in the fixtures, where the byte-order mark is matched first.
  EXPECT_TRUE(io__sniffmarkup(m, code));
  EXPECT_EQ(code, "htm");
  str__free(m);
}

// Writes a tag that would match but reports failure, so the test can show that the output of a
// failed conversion is not searched.
bool failing(const std::string&, std::string& out) {
  out = "<html>";
  return false;
}
// Turns '[' into '<', so "[html>" is recognised only when this converter really ran.
bool shouting(const std::string& in, std::string& out) {
  out = in;
  for (char& c : out)
    if (c == '[') c = '<';
  return true;
}

TEST(Sniff, MarkupReadsTheFirst4000BytesAsUtf8) {
  // Holds characters of two, three and four UTF-8 bytes. Each becomes a single '?' in the
  // converted text, whatever its length.
  const std::string e = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 ";
  EXPECT_EQ(sniffof(e + "<HTML lang=en>"), "htm");
  // Bytes that are not valid UTF-8 must not stop the search for a tag after them.
  EXPECT_EQ(sniffof("\xE9\xE8 stray bytes <xml>"), "xml");
  EXPECT_EQ(sniffof(std::string(3995, 'x') + "<html>"), "");  // the tag ends past 4,000 bytes
  // 3,994 characters and the 6 of the tag make exactly 4,000, the last position that still counts.
  // One more character pushes the closing '>' out of reach.
  EXPECT_EQ(sniffof(std::string(3994, 'x') + "<html>"), "htm");
  std::string out;
  EXPECT_TRUE(io__utf8toascii(e, out));
  EXPECT_EQ(out, "caf? ? ? ");

  // The text unit's converter replaces the built-in one; a failing conversion finds nothing.
  io__setutf8toascii(failing);
  EXPECT_EQ(sniffof("<html>"), "");
  io__setutf8toascii(shouting);
  EXPECT_EQ(sniffof("[html>"), "htm");
  // Null brings the built-in converter back. The hook is global, so leaving shouting in place
  // would affect later tests.
  io__setutf8toascii(nullptr);
  EXPECT_EQ(sniffof("[html>"), "");
  EXPECT_EQ(sniffof("<html>"), "htm");
}

TEST(Sniff, ImageTypeTable) {
  std::string ext;
  // Starts at a value that the table never gives, so a call that doesn't write the flag is
  // noticed.
  int32_t flag = -1;
  std::vector<std::string> all;
  for (int32_t row = 0; row < io__imagetypecount; ++row) {
    ASSERT_TRUE(io__imagetyperow(row, ext, flag));
    all.push_back(ext);
    // Three types carry flag 0, the rest 1. A new row in the table with flag 0 needs its name
    // added here.
    EXPECT_EQ(flag, (ext == "emf" || ext == "tep" || ext == "wmf") ? 0 : 1) << ext;
  }
  EXPECT_EQ(all.front(), "ani");
  // Callers can address rows by number, so this fixes a position in the middle as well as both
  // ends.
  EXPECT_EQ(all[13], "png");
  EXPECT_EQ(all.back(), "xbm");
  EXPECT_FALSE(io__imagetyperow(26, ext, flag));
  // A row number outside the table clears both outputs, so the last row's values don't linger.
  EXPECT_EQ(ext, "");
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(io__imagetyperow(-1, ext, flag));

  // Extensions match in any letter case but without a dot: ".png" is refused below.
  EXPECT_TRUE(io__imageexttable("JPG", flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(io__imageexttable("tep", flag));
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(io__imageexttable("heic", flag));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(io__isimageext("Rle32"));
  EXPECT_FALSE(io__isimageext(".png"));
  EXPECT_FALSE(io__isimageext(""));
}

}  // namespace
