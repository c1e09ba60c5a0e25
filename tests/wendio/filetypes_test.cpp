/*
 * Tests the file type table from two sides: looking up a key for its caption, masks and cleaned
 * key, and giving a save name the extension of a chosen format. The first and last tests run rows
 * of input and expected output, with SCOPED_TRACE naming the row that fails. The middle test walks
 * the table by index and feeds its keys back into the lookup, so rows and lookup must agree.
 */
#include "wendio/filetypes.h"

#include <set>

#include <gtest/gtest.h>

namespace {

TEST(FileTypes, Lookups) {
  struct c {
    const char* key;
    // When set, a key without a row still gets a caption and mask: "xyz" gives "File of type
    // (xyz)" and "*.xyz". An empty key fails even then.
    bool unknown;
    bool found;
    const char* caption;
    const char* keyout;
    const char* masks;
  };
  const c cases[] = {
      {"bmp", false, true, "Bitmap (bmp)", "bmp", "*.bmp"},
      {"C:\\pics\\A.BMP", false, true, "Bitmap (bmp)", "bmp", "*.bmp"},
      {"*.Jpg", false, true, "JPEG Picture (jpg)", "jpg", "*.jpg"},
      {"*", false, true, "All Files (*)", "*", "*"},
      {"jpg+jif+jpeg", false, true, "All JPEG Pictures (jpg;jif;jpeg)", "jpg+jif+jpeg", "*.jpg;*.jif;*.jpeg"},
      {"cur+ani", false, true, "All Cursors (cur;ani)", "cur+ani", "*.cur;*.ani"},
      {"png+gif+jpg+jif+jpeg+ico+bmp+", false, true, "Browser Pictures (png;gif;jpg;jif;jpeg;ico;bmp)",
       "png+gif+jpg+jif+jpeg+ico+bmp+", "*.png;*.gif;*.jpg;*.jif;*.jpeg;*.ico;*.bmp"},
      {"mp3", false, true, "MP3 Audio (mp3)", "mp3", "*.mp3"},
      {"au22", false, true, "Raw Audio - 22,050 Hz (au22)", "au22", "*.au22"},
      {"xyz", false, false, "", "", ""},
      {"xyz", true, true, "File of type (xyz)", "xyz", "*.xyz"},
      {"", true, false, "", "", ""},
      {"a.b:c", true, true, "File of type (a.b:c)", "a.b:c", "*.a.b:c"},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.key);
    // The outputs start as "?" so that a failed lookup is seen to empty all three.
    std::string caption = "?", key = "?", masks = "?";
    EXPECT_EQ(io__filetype(x.key, caption, key, masks, x.unknown), x.found);
    EXPECT_EQ(caption, x.caption);
    EXPECT_EQ(key, x.keyout);
    EXPECT_EQ(masks, x.masks);
  }
}

TEST(FileTypes, TableIsWellFormed) {
  // Keys are lower case with no blanks; a key met twice keeps its first row.
  std::set<std::string> seen;
  std::string key, desc;
  ASSERT_GT(io__filetypecount(), 90);
  for (int i = 0; i < io__filetypecount(); ++i) {
    ASSERT_TRUE(io__filetyperow(i, key, desc));
    for (char ch : key) EXPECT_FALSE((ch >= 'A' && ch <= 'Z') || ch == ' ' || ch == '.') << key;
    EXPECT_FALSE(desc.empty());
    if (seen.insert(key).second) {
      std::string caption, k, masks;
      EXPECT_TRUE(io__filetype(key, caption, k, masks, false));
      // The caption goes on after the description with the key in brackets, as in "Bitmap (bmp)",
      // so just the leading part is compared.
      EXPECT_EQ(caption.compare(0, desc.size(), desc), 0) << key;
    }
  }
  EXPECT_FALSE(io__filetyperow(-1, key, desc));
  EXPECT_FALSE(io__filetyperow(io__filetypecount(), key, desc));
}

TEST(FileTypes, SaveNamesGetTheFormatsExtension) {
  struct c {
    const char* name;
    const char* formats;
    // When set, the new extension follows the old one instead of replacing it. An extension that
    // already matches is not doubled.
    bool append;
    const char* out;
  };
  const c cases[] = {
      {"photo.png", "jpg", false, "photo.jpg"},
      {"photo.png", "jpg", true, "photo.png.jpg"},
      {"photo.jpg", "jpg", false, "photo.jpg"},
      {"photo.jpg", "jpg", true, "photo.jpg"},
      {"photo.JPG", "jpg", false, "photo.JPG"},
      {"photo.png", "*", false, "photo.png"},
      {"photo.png", "*", true, "photo.png"},
      {"photo", "jpg", false, "photo.jpg"},
      {"photo.", "jpg", true, "photo.jpg"},
      {"C:\\a.b\\photo", "jpg", false, "C:\\a.b\\photo.jpg"},  // a point in a folder name is no extension
      {"photo.png.?", "jpg", false, "photo.png.jpg"},         // the navigator's ".?" form
      {"photo.gif", "xyz;gif+png", false, "photo.gif"},       // the first item with a row decides
      {"photo.gif", "xyz;png+gif", false, "photo.png"},
      {"photo.bmp", "xyz;qqq", false, "photo.bmp"},            // nothing found: unchanged
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(std::string(x.name) + " " + x.formats);
    std::string out;
    // With the fourth argument clear, formats without a row are skipped: "xyz;png+gif" falls to
    // its second item, whose first extension, png, replaces gif.
    io__fixsaveext(x.name, x.formats, x.append, false, out);
    EXPECT_EQ(out, x.out);
  }
  std::string out;
  io__fixsaveext("photo.bmp", "xyz", false, true, out);  // an unknown format described anyway
  EXPECT_EQ(out, "photo.xyz");
}

}  // namespace
