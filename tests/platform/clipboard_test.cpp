// The clipboard without X11 (dummy video driver): the in-process store with Win32's open, owner
// and ownership rules, and the conversions the X11 bridge uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/clipboard_convert.h"
#include "platform/user32/user32_clipboard.h"
#include "platform/files_testutil.h"
#include "support/testutil.h"

namespace {

HGLOBAL block(const std::string& bytes) {
  HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(kernel32::GlobalLock(h), bytes.data(), bytes.size());
  kernel32::GlobalUnlock(h);
  return h;
}

std::string bytesof(HANDLE h) {
  std::string s((const char*)kernel32::GlobalLock(h), kernel32::GlobalSize(h));
  kernel32::GlobalUnlock(h);
  return s;
}

}  // namespace

TEST(Clipboard, RegisteredNamesShareOneNumberIgnoringCase) {
  UINT a = user32::RegisterClipboardFormatA("HTML Format");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(user32::RegisterClipboardFormatA("html format"), a);
  UINT b = user32::RegisterClipboardFormatA("Verbalon Document");
  EXPECT_NE(b, a);
  EXPECT_GE(b, 0xC000u);
  EXPECT_EQ(user32::RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(user32::RegisterClipboardFormatA(nullptr), 0u);
}

TEST(Clipboard, PutAndGetFollowTheOpenAndOwnerRules) {
  // Nothing works on a clipboard that is not open.
  EXPECT_FALSE(user32::CloseClipboard());
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(user32::EmptyClipboard());
  EXPECT_EQ(user32::GetClipboardData(CF_TEXT), nullptr);

  size_t blocks = plat__globalblockcount();
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  HGLOBAL t = block(std::string("caf\xE9", 4) + '\0');
  EXPECT_EQ(user32::SetClipboardData(CF_TEXT, t), t);
  EXPECT_EQ(user32::SetClipboardData(CF_TEXT, nullptr), nullptr);  // no rendering on request
  EXPECT_EQ(user32::SetClipboardData(CF_DIB, (HANDLE)(intptr_t)12345), nullptr);  // not a global block
  HGLOBAL d1 = block("first"), d2 = block("second");
  EXPECT_EQ(user32::SetClipboardData(CF_DIB, d1), d1);
  EXPECT_EQ(user32::SetClipboardData(CF_DIB, d2), d2);  // replaces (and frees) the first
  EXPECT_TRUE(user32::CloseClipboard());

  // Availability needs no open clipboard; data does, and is the block that was put.
  EXPECT_TRUE(user32::IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(user32::IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(CF_DIBV5));
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  EXPECT_EQ(user32::GetClipboardData(CF_TEXT), t);
  EXPECT_EQ(bytesof(user32::GetClipboardData(CF_DIB)), "second");
  EXPECT_EQ(user32::GetClipboardData(CF_DIBV5), nullptr);
  EXPECT_EQ(plat__globalblockcount(), blocks + 2);
  // Emptying frees what the clipboard owned.
  EXPECT_TRUE(user32::EmptyClipboard());
  EXPECT_EQ(plat__globalblockcount(), blocks);
  EXPECT_TRUE(user32::CloseClipboard());
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(CF_TEXT));
}

TEST(Clipboard, HeldByAnotherThreadTheOpenFailsUntilItCloses) {
  std::atomic<int> step{0};
  std::thread other([&] {
    EXPECT_TRUE(user32::OpenClipboard(nullptr));
    step = 1;
    while (step != 2) std::this_thread::yield();
    EXPECT_TRUE(user32::CloseClipboard());
    step = 3;
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_FALSE(user32::OpenClipboard(nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(user32::CloseClipboard());  // not ours to close
  step = 2;
  while (step != 3) std::this_thread::yield();
  other.join();
  EXPECT_TRUE(user32::OpenClipboard(nullptr));
  EXPECT_TRUE(user32::CloseClipboard());
}

TEST(ClipboardConvert, TextBetweenTheCodePageAndUtf8) {
  struct row {
    std::string block, utf8;
  } rows[] = {
      {std::string("caf\xE9\r\nx\x80", 8) + '\0' + "after", "caf\xC3\xA9\nx\xE2\x82\xAC"},
      {"no terminator \x93q\x94", "no terminator \xE2\x80\x9Cq\xE2\x80\x9D"},
      {std::string("\0", 1), ""},
  };
  for (auto& r : rows) EXPECT_EQ(clipconv__texttoutf8(r.block), r.utf8);
  EXPECT_EQ(clipconv__texttolatin1("\xE9\x80\r\n"), "\xE9?\n");

  EXPECT_EQ(clipconv__utf8totext("a\nb\r\nc\rd"), std::string("a\r\nb\r\nc\r\nd") + '\0');
  EXPECT_EQ(clipconv__utf8totext("\xE2\x82\xAC \xE2\x98\x83"), std::string("\x80 ?") + '\0');
  // Bytes that are no UTF-8 are read as Latin-1; an overlong form is not UTF-8.
  EXPECT_EQ(clipconv__utf8totext("\xE9t\xC0\xAF"), std::string("\xE9t\xC0\xAF") + '\0');
  EXPECT_EQ(clipconv__utf8totext(std::string("cut\0here", 8)), std::string("cut") + '\0');
  EXPECT_EQ(clipconv__latin1totext("\xE9\n"), std::string("\xE9\r\n") + '\0');
}

// Lines naming existing files, as Linux paths or file:// addresses, become the files' Windows paths;
// other lines, and paths of files that do not exist, keep the text conversion.
TEST(ClipboardConvert, LinesNamingFilesBecomeWindowsPaths) {
  const std::string dir = tw__testdir("clipconv_paths");
  const std::string win = plat__pathtowin(dir);
  tw__writefile(dir + "/Artist: Title.mp3", "x");
  tw__writefile(dir + "/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", "x");  // Кино
  tw__writefile(dir + "/caf\xE9 50%.mp3", "x");  // Latin-1 bytes
  const std::string text = dir + "/Artist: Title.mp3\n" + "file://" + dir + "/%D0%9A%D0%B8%D0%BD%D0%BE.mp3\r\n" +
                           "file://localhost" + dir + "/caf%E9%2050%25.mp3\n" + dir + "/missing \xE2\x98\x83.mp3\n" +
                           "/ just text\n" + "file:///nothing/here.mp3";
  EXPECT_EQ(clipconv__utf8totext(text), win + "\\Artist\xF7 Title.mp3\r\n" + win + "\\Kino.mp3\r\n" + win +
                                            "\\caf\xE9 50%.mp3\r\n" + dir + "/missing ?.mp3\r\n/ just text\r\n" +
                                            "file:///nothing/here.mp3" + '\0');
}

TEST(ClipboardConvert, HtmlFragmentHeaderIsAddedAndRemoved) {
  std::string html = "<b>caf\xC3\xA9</b>";
  std::string frag = clipconv__htmlwrap(html);
  ASSERT_EQ(frag.back(), '\0');
  EXPECT_EQ(frag.compare(0, 12, "Version:0.9\r"), 0);
  std::string back;
  ASSERT_TRUE(clipconv__htmlstrip(frag, back));
  EXPECT_NE(back.find(html), std::string::npos);
  // The fragment offsets point at exactly the HTML given.
  size_t sf = std::stoul(frag.substr(frag.find("StartFragment:") + 14, 10));
  size_t ef = std::stoul(frag.substr(frag.find("EndFragment:") + 12, 10));
  EXPECT_EQ(frag.substr(sf, ef - sf), html);
  // UTF-16 with a byte-order mark arrives as UTF-8.
  std::string u16("\xFF\xFE<\0i\0>\0\xE9\0", 10);
  ASSERT_TRUE(clipconv__htmlstrip(clipconv__htmlwrap(u16), back));
  EXPECT_NE(back.find("<i>\xC3\xA9"), std::string::npos);
  // Offsets past the data are cut to it; a header without offsets is refused.
  ASSERT_TRUE(clipconv__htmlstrip("Version:0.9\r\nStartHTML:43\r\nEndHTML:999999\r\n<p>x</p>", back));
  EXPECT_EQ(back, "<p>x</p>");
  EXPECT_FALSE(clipconv__htmlstrip("<p>no header</p>", back));
}

TEST(ClipboardConvert, DibsBecomeBmpFilesAndBack) {
  // A 2 x 1 24-bit DIB and a 1 x 1 DIB with a 40-byte BITFIELDS header (masks before the rows).
  std::string h40(40, '\0');
  h40[0] = 40;
  h40[4] = 2;
  h40[8] = 1;
  h40[12] = 1;
  h40[14] = 24;
  std::string dib = h40 + std::string("\1\2\3\4\5\6\0\0", 8);
  std::string bmp, back;
  ASSERT_TRUE(clipconv__dibtobmp(dib, bmp));
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ((unsigned char)bmp[10], 54);  // pixels start after both headers
  EXPECT_EQ(bmp.size(), 14 + dib.size());
  ASSERT_TRUE(clipconv__bmptodib(bmp, back));
  EXPECT_EQ(back, dib);

  std::string bf = h40;
  bf[4] = 1;
  bf[14] = 32;
  bf[16] = 3;
  ASSERT_TRUE(clipconv__dibtobmp(bf + std::string(12, '\xFF') + "pxls", bmp));
  EXPECT_EQ((unsigned char)bmp[10], 14 + 40 + 12);

  EXPECT_FALSE(clipconv__dibtobmp(std::string(10, '\0'), bmp));  // no header
  EXPECT_FALSE(clipconv__bmptodib("XM" + std::string(60, '\0'), back));
  std::string png;
  EXPECT_FALSE(clipconv__dibtopng(h40, png));  // rows missing
  std::string huge = h40;
  huge[6] = 1;  // 65,538 pixels wide
  EXPECT_FALSE(clipconv__dibtopng(huge + std::string(64, '\0'), png));
}
