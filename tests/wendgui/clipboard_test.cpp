// Clipboard transfer on the in-process clipboard (dummy video driver): the put and get orders,
// pixel-exact read-back through each image format, damaged and foreign data, text and buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/gdi32/gdi32_objects.h"
#include "platform/core/testing.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/user32_clipboard.h"
#include "wendgui/guitest.h"
#include "wendgui/clipboard.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/wendwin.h"

namespace {

class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    win__apistart();
    img__start();
    clip__registerformats();
  }
  void TearDown() override {
    for (auto* i : images) obj__freeandnil(i);
  }
  std::vector<tbasicimage*> images;
  // A 3 x 2 image of distinct pixels (0xAARRGGBB); one alpha value may be given.
  tbasicimage* image(int bits, uint32_t alpha01 = 0xFF) {
    tbasicimage* i = img__new(bits, 3, 2);
    images.push_back(i);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        uint32_t a = (x == 0 && y == 1) ? alpha01 : 0xFF;
        img__setpixel(i, y, x, a << 24 | (uint32_t)(40 * x + 10) << 16 | (uint32_t)(90 * y + 5) << 8 | (uint32_t)(x + 3 * y));
      }
    return i;
  }
  tbasicimage* target(int bits) {
    tbasicimage* i = img__new(bits, 1, 1);
    images.push_back(i);
    return i;
  }
};

std::vector<uint32_t> pixels(tobjectex* i) {
  std::vector<uint32_t> v;
  for (int y = 0; y < img__height(i); ++y)
    for (int x = 0; x < img__width(i); ++x) v.push_back(img__pixel32(i, y, x));
  return v;
}

// Puts raw blocks as another program would.
void putraw(const std::vector<std::pair<UINT, std::string>>& formats) {
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  for (auto& f : formats) {
    HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, f.second.size());
    std::memcpy(kernel32::GlobalLock(h), f.second.data(), f.second.size());
    kernel32::GlobalUnlock(h);
    ASSERT_TRUE(user32::SetClipboardData(f.first, h));
  }
  ASSERT_TRUE(user32::CloseClipboard());
}

std::string getraw(UINT format) {
  tstr8* s = str__new();
  clip__getdata(format, s);
  std::string out = str__text(s);
  obj__freeandnil(s);
  return out;
}

}  // namespace

TEST_F(GuiTest, GuiStartRegistersTheClipboardFormats) {
  EXPECT_NE(clip__cfpng(), 0u);
  EXPECT_EQ(clip__cfpng(), user32::RegisterClipboardFormatA("PNG"));
  EXPECT_EQ(clip__cfhtml(), user32::RegisterClipboardFormatA("HTML Format"));
}

TEST_F(Clip, SixNamedFormatsAreRegisteredInOrder) {
  UINT f[6] = {clip__cfhtml(), clip__cfrtfastext(), clip__cfrtf(), clip__cfpng(), clip__cfwriterdoc(), clip__cfworddoc()};
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(f[i], 0xC000u);
    if (i) {
      EXPECT_NE(f[i], f[i - 1]);
    }
  }
  EXPECT_EQ(user32::RegisterClipboardFormatA("png"), clip__cfpng());
  EXPECT_EQ(user32::RegisterClipboardFormatA("Verbalon Document"), clip__cfworddoc());
}

TEST_F(Clip, ImagePutsItsFormatsAndEachReadsBackExactly) {
  struct row {
    int bits;
    uint32_t alpha;
    const char* options;
    bool png;
  } rows[] = {
      {24, 0xFF, "", false},          // opaque: the two DIBs only
      {32, 0xFF, "", false},
      {32, 254, "", true},            // one pixel not quite opaque: PNG too
      {24, 0xFF, "32bitplus", true},  // asked for
  };
  for (auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << " bits, alpha " << r.alpha << ", '" << r.options << "'");
    tbasicimage* src = image(r.bits, r.alpha);
    ASSERT_TRUE(clip__setimageex(src, r.options));
    EXPECT_EQ(clip__hasformat(clip__cfpng()), r.png);
    EXPECT_TRUE(clip__hasformat(clip__cfdibv5));
    EXPECT_TRUE(clip__hasformat(clip__cfdib));
    std::string dib = getraw(clip__cfdib), v5 = getraw(clip__cfdibv5), png = getraw(clip__cfpng());
    EXPECT_EQ(dib.substr(0, 1), std::string(1, 40));   // 40-byte header, no file header
    EXPECT_EQ(v5.substr(0, 1), std::string(1, 124));  // 124-byte header
    // The order of the puts shows in the store: PNG first when there is one.
    auto formats = plat__cliplocalformats();
    std::vector<UINT> want = {clip__cfdibv5, clip__cfdib};
    if (r.png) want.insert(want.begin(), clip__cfpng());
    EXPECT_EQ(formats, want);

    // Whatever is read first gives the image's pixels: the full set, then each format alone.
    std::vector<uint32_t> expect = pixels(src);
    tbasicimage* t = target(32);
    ASSERT_TRUE(clip__getimage(t, false));
    EXPECT_EQ(pixels(t), expect);
    std::vector<std::pair<UINT, std::string>> alone = {{clip__cfdibv5, v5}};
    if (r.png) alone.push_back({clip__cfpng(), png});
    for (auto& one : alone) {
      putraw({one});
      tbasicimage* t1 = target(32);
      ASSERT_TRUE(clip__getimage(t1, false)) << one.first;
      EXPECT_EQ(pixels(t1), expect) << one.first;
    }
    // The 24-bit DIB carries colour only.
    putraw({{clip__cfdib, dib}});
    tbasicimage* t24 = target(24);
    ASSERT_TRUE(clip__getimage(t24, false));
    std::vector<uint32_t> opaque;
    for (uint32_t p : expect) opaque.push_back(p | 0xFF000000u);
    EXPECT_EQ(pixels(t24), opaque);
  }
}

TEST_F(Clip, AnImageThatCannotBeWrittenLeavesTheClipboardAlone) {
  ASSERT_TRUE(clip__settext("keep me"));
  tstr8* notimage = str__new();
  EXPECT_FALSE(clip__setimage(notimage));
  obj__freeandnil(notimage);
  EXPECT_FALSE(clip__setimage(nullptr));
  // The first format cannot be made (no memory for it): nothing was emptied.
  plat__testfailglobal(1);
  EXPECT_FALSE(clip__setimageex(image(24), "32bitplus"));
  plat__testfailglobal(0);
  std::string text;
  EXPECT_TRUE(clip__gettext(text));
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(clip__hasformat(clip__cfdib));
}

TEST_F(Clip, DamagedPngFallsBackToTheDib) {
  tbasicimage* src = image(32);
  ASSERT_TRUE(clip__setimage(src));
  std::string dib = getraw(clip__cfdib);
  putraw({{clip__cfpng(), "\x89PNG\r\n\x1A\n damaged"}, {clip__cfdib, dib}});
  tbasicimage* t = target(32);
  ASSERT_TRUE(clip__getimage(t, false));
  EXPECT_EQ(pixels(t), pixels(src));
  // An empty PNG block counts as none.
  putraw({{clip__cfpng(), ""}, {clip__cfdib, dib}});
  ASSERT_TRUE(clip__getimage(t, false));
  EXPECT_EQ(pixels(t), pixels(src));
}

TEST_F(Clip, BitmapPathDecidesAndMakesZeroAlphaOpaque) {
  // A 2 x 2 bitmap of a program that writes no alpha.
  BITMAPINFO bi{};
  bi.bmiHeader = {40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bm && bits);
  const uint32_t px[4] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
  std::memcpy(bits, px, sizeof px);
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  ASSERT_TRUE(user32::SetClipboardData(CF_BITMAP, bm));
  ASSERT_TRUE(user32::CloseClipboard());
  EXPECT_TRUE(clip__hasimage(false));
  tbasicimage* t = target(32);
  ASSERT_TRUE(clip__getimage(t, false));
  EXPECT_EQ(pixels(t), (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
  tbasicimage* t8 = target(8);
  ASSERT_TRUE(clip__getimage(t8, false));
  EXPECT_EQ(img__pixel32(t8, 1, 1) & 0xFF, 0xC0u);  // the brightest channel

  // A bitmap wider than the image library takes is refused, not read.
  bi.bmiHeader = {40, img__maxside + 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP wide = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(wide);
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  ASSERT_TRUE(user32::SetClipboardData(CF_BITMAP, wide));
  ASSERT_TRUE(user32::CloseClipboard());
  EXPECT_FALSE(clip__getimage(t, false));
  EXPECT_EQ(img__width(t), 1);

  // A bitmap that cannot be read decides too: image text beside it is not tried.
  tbasicimage* src = image(24);
  tstr8* pngbytes = str__new();
  std::string err;
  ASSERT_TRUE(png__write(src, pngbytes, err));
  std::string pngtext = str__text(pngbytes);
  obj__freeandnil(pngbytes);
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  ASSERT_TRUE(user32::SetClipboardData(CF_BITMAP, (HANDLE)(intptr_t)0x7FFF0001));  // no such bitmap
  std::string list = "[";
  for (size_t i = 0; i < pngtext.size(); ++i) list += (i ? "," : "") + std::to_string((unsigned char)pngtext[i]);
  list += "]";
  HGLOBAL tb = kernel32::GlobalAlloc(GMEM_MOVEABLE, list.size() + 1);
  std::memcpy(kernel32::GlobalLock(tb), list.c_str(), list.size() + 1);
  kernel32::GlobalUnlock(tb);
  ASSERT_TRUE(user32::SetClipboardData(CF_TEXT, tb));
  ASSERT_TRUE(user32::CloseClipboard());
  tbasicimage* t2 = target(32);
  EXPECT_FALSE(clip__getimage(t2, true));
  EXPECT_EQ(img__width(t2), 1);
  EXPECT_EQ(img__height(t2), 1);
}

TEST_F(Clip, ImageFromTextOnlyWhenAllowed) {
  tbasicimage* src = image(24);
  tstr8* pngbytes = str__new();
  std::string err;
  ASSERT_TRUE(png__write(src, pngbytes, err));
  std::string list = "[";
  for (int64_t i = 0; i < pngbytes->len64(); ++i) list += (i ? ", " : "") + std::to_string(pngbytes->getbyte(i));
  list += "]";
  obj__freeandnil(pngbytes);
  ASSERT_TRUE(clip__settext(list));
  EXPECT_FALSE(clip__hasimage(false));
  EXPECT_TRUE(clip__hasimage(true));
  tbasicimage* t = target(24);
  EXPECT_FALSE(clip__getimage(t, false));
  EXPECT_EQ(img__width(t), 1);
  ASSERT_TRUE(clip__getimage(t, true));
  EXPECT_EQ(pixels(t), pixels(src));
  // Text that is no image at all: false and 1 x 1.
  ASSERT_TRUE(clip__settext("just words"));
  EXPECT_FALSE(clip__getimage(t, true));
  EXPECT_EQ(img__width(t), 1);
}

TEST_F(Clip, TextAndBuffers) {
  std::string text;
  ASSERT_TRUE(clip__settext("caf\xE9"));
  EXPECT_TRUE(clip__hastext());
  EXPECT_TRUE(clip__readtext(text));
  EXPECT_EQ(text, "caf\xE9");
  EXPECT_EQ(getraw(CF_TEXT), std::string("caf\xE9") + '\0');
  ASSERT_TRUE(clip__settext(""));
  EXPECT_EQ(getraw(CF_TEXT), std::string(1, '\0'));

  // A zero byte inside a buffer ends the text for every reader.
  tstr8* buf = str__newtext(std::string("one\0two", 7));
  ASSERT_TRUE(clip__setbuffer(buf));
  obj__freeandnil(buf);
  tstr9* b9 = str__new9();
  ASSERT_TRUE(clip__gettextbuffer(b9));
  EXPECT_EQ(str__text(b9), "one");
  obj__freeandnil(b9);

  // A block from another program without a terminator is read to its end, not past it.
  putraw({{CF_TEXT, "no end"}});
  EXPECT_TRUE(clip__gettext(text));
  EXPECT_EQ(text, "no end");

  // A format that is not there: false and an empty buffer.
  tstr8* d = str__newtext("old");
  EXPECT_FALSE(clip__getdata(clip__cfrtf(), d));
  EXPECT_EQ(str__len(d), 0);
  obj__freeandnil(d);
  std::string failed;
  EXPECT_TRUE(gui__taskfailed(failed));
  EXPECT_EQ(failed, "Task failed");
}

TEST_F(Clip, HeldByAnotherThreadEveryRoutineGivesUpAndLeavesNothingOpen) {
  ASSERT_TRUE(clip__settext("before"));
  std::atomic<int> step{0};
  std::thread other([&] {
    user32::OpenClipboard(nullptr);
    step = 1;
    while (step != 2) std::this_thread::yield();
    user32::CloseClipboard();
  });
  while (step != 1) std::this_thread::yield();
  std::string text;
  EXPECT_FALSE(clip__settext("during"));
  EXPECT_FALSE(clip__gettext(text));
  bool opened = true;
  EXPECT_FALSE(clip__open(opened));
  EXPECT_FALSE(opened);
  step = 2;
  other.join();
  EXPECT_TRUE(clip__gettext(text));
  EXPECT_EQ(text, "before");
  // Nothing of ours stayed open: the layer refuses a close.
  EXPECT_FALSE(user32::CloseClipboard());
}
