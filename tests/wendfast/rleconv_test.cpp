// The image library's run-length conversions as the engine fills them: RLE6 and RLE8 data through the
// load dispatcher at every depth (RLE32 data only through the conversion), refused data, appending encoders, run-length objects as sources and run-
// length images handed to the save dispatcher.
#include "wendimg/rleconv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendfast/rle.h"
#include "wendfast/rleconv.h"
#include "wendfast/rleutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    fd__installrlehooks();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(char(b));
  return s;
}
std::string rle(const std::string& magic, int32_t w, int32_t h, const std::string& runs) {
  return rle__header(magic, w, h, 0) + runs;
}

// Pixel bytes of a row, blue first, alpha included at 32 bits.
std::vector<int> row(tobjectex* image, int32_t y) {
  timagebase* im = img__asimage(image);
  std::vector<int> out;
  const uint8_t* r = im->rowat(y);
  for (int64_t i = 0; i < int64_t(im->width) * (im->bits / 8); ++i) out.push_back(r[i]);
  return out;
}

bool load(tobjectex* image, const std::string& data, std::string& error) {
  tstr8* s = str__newtext(data);
  const bool ok = img__fromdata(image, s, error);
  obj__freeandnil(s);
  return ok;
}

// Uncovered, a full second tone and a grey at 125.
const std::string six = rle("RLE6", 3, 1, bytes({0, 0, 124, 0, 36, 0}));

TEST(RleConversions, Rle6AtEveryDepth) {
  std::string error;
  tbasicimage* i32 = img__new32(1, 1);
  ASSERT_TRUE(load(i32, six, error)) << error;
  // Uncovered pixels end transparent black; a full tone draws 254 and takes it as alpha.
  EXPECT_EQ(row(i32, 0), (std::vector<int>{0, 0, 0, 0, 0, 0, 254, 254, 124, 124, 124, 124}));
  tbasicimage* i24 = img__new24(1, 1);
  ASSERT_TRUE(load(i24, six, error));
  EXPECT_EQ(row(i24, 0), (std::vector<int>{0, 0, 0, 0, 0, 254, 124, 124, 124}));
  tbasicimage* i8 = img__new8(1, 1);
  ASSERT_TRUE(load(i8, six, error));
  EXPECT_EQ(row(i8, 0), (std::vector<int>{0, 254, 124}));
  obj__freeandnil(i32);
  obj__freeandnil(i24);
  obj__freeandnil(i8);
}

TEST(RleConversions, Rle8ThroughTheDispatcherAndRle32ThroughTheConversionOnly) {
  std::string error;
  tbasicimage* im = img__new32(1, 1);
  ASSERT_TRUE(load(im, rle("RLE8", 2, 1, bytes({0, 0, 128, 0})), error));
  EXPECT_EQ(row(im, 0), (std::vector<int>{0, 0, 0, 0, 127, 127, 127, 127}));
  // RLE32 data is detected as an image but has no reader: "Task failed", the image as it was.
  const std::string r32 = rle("RLE32", 3, 1, bytes({1, 2, 3, 4, 0, 10, 20, 30, 200, 0, 5, 6, 7, 40, 0}));
  std::string code;
  bool b64 = false;
  tstr8* s = str__newtext(r32);
  EXPECT_TRUE(img__detectformat(s, code, b64));
  EXPECT_EQ(code, "RLE32");
  obj__freeandnil(s);
  img__animinfo(im).count = 3;
  img__animinfo(im).cellwidth = 1;
  error.clear();
  EXPECT_FALSE(load(im, r32, error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(row(im, 0), (std::vector<int>{0, 0, 0, 0, 127, 127, 127, 127}));
  EXPECT_EQ(img__animinfo(im).count, 3);  // no reader, so no reset either
  // The conversion itself (the saver's rendering of a run-length image) still renders the stream; a
  // halo alpha (1..10) shows only when feathered.
  s = str__newtext(r32);
  ASSERT_TRUE(img__fromrle32(im, s, error));
  obj__freeandnil(s);
  EXPECT_EQ(row(im, 0), (std::vector<int>{1, 2, 3, 0, 10, 20, 30, 200, 5, 6, 7, 40}));
  obj__freeandnil(im);
}

TEST(RleConversions, RefusedDataLeavesTheImage) {
  tbasicimage* im = img__new24(2, 1);
  im->rowat(0)[0] = 9;
  std::string error;
  tstr8* s = str__newtext("not a run-length stream at all");
  EXPECT_FALSE(img__fromrle6(im, s, error));
  EXPECT_FALSE(img__fromrle6(im, obj__selfref(str__newtemptext(rle("RLE8", 1, 1, bytes({1, 0})))), error));
  obj__freeandnil(s);
  EXPECT_EQ(im->width, 2);
  EXPECT_EQ(im->rowat(0)[0], 9);
  // A claimed size beyond what the runs reach fails through the dispatcher as well.
  EXPECT_FALSE(load(im, rle("RLE6", 4000, 4000, bytes({1, 255})), error));
  EXPECT_EQ(im->width, 2);
  obj__freeandnil(im);
}

TEST(RleConversions, ObjectsAreUsedDirectlyAndEncodersAppend) {
  tbasicimage* src = img__new24(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 6; ++i) src->rowat(y)[i] = uint8_t(y ? 255 : 0);
  tbasicrle8* r8 = obj__make<tbasicrle8>();
  r8->encode(src);
  const std::string stream(reinterpret_cast<const char*>(r8->bytes()), size_t(r8->length()));
  std::string error;
  tstr8* buf = str__newtext("abc");
  ASSERT_TRUE(img__torle8(src, buf, error));
  EXPECT_EQ(buf->text(), "abc" + stream);
  obj__freeandnil(buf);

  tbasicimage* out = img__new32(1, 1);
  ASSERT_TRUE(img__fromrle8(out, r8, error));
  ASSERT_NE(r8, nullptr);
  EXPECT_EQ(row(out, 1), (std::vector<int>{254, 254, 254, 254, 254, 254, 254, 254}));
  // The wrong class of object is not a source.
  EXPECT_FALSE(img__fromrle6(out, r8, error));

  // The save dispatcher renders a run-length image into 32 bits and writes any format.
  tstr8* png = str__newtext("");
  ASSERT_TRUE(img__todata(r8, png, "png", error)) << error;
  tbasicimage* back = img__new32(1, 1);
  ASSERT_TRUE(img__fromdata(back, png, error));
  EXPECT_EQ(row(back, 0), row(out, 0));
  EXPECT_EQ(row(back, 1), row(out, 1));
  // And the rle6 writer replaces whatever the buffer held.
  png->settext("old");
  ASSERT_TRUE(img__todata(src, png, "rle6", error));
  EXPECT_EQ(png->text().substr(0, 4), "RLE6");
  ASSERT_TRUE(img__fromdata(back, png, error));
  EXPECT_EQ(row(back, 1), (std::vector<int>{254, 254, 254, 254, 254, 254, 254, 254}));
  obj__freeandnil(png);
  obj__freeandnil(back);
  obj__freeandnil(out);
  obj__freeandnil(r8);
  obj__freeandnil(src);
}

TEST(RleConversions, WithoutTheEngineEveryConversionFails) {
  img__setrlehooks(nullptr, nullptr);
  tbasicimage* im = img__new32(1, 1);
  std::string error;
  EXPECT_FALSE(load(im, six, error));
  EXPECT_EQ(error, "Task failed");
  tstr8* buf = str__newtext("");
  EXPECT_FALSE(img__torle6(im, buf, error));
  obj__freeandnil(buf);
  obj__freeandnil(im);
  fd__installrlehooks();
}

}  // namespace
