// Packed data cut short in the text engine: an undo slice whose packed stream was cut unpacks to the
// part it holds, and a packed document cut short still joins a merge with the text it holds.
#include <string>

#include "wendtext/doctypes.h"
#include "wendtext/texttest.h"
#include "wendtext/undostore.h"
#include "wendzip/zip.h"

namespace {

class CutStreams : public TextTest {};

// Words over tens of kilobytes: long enough that a cut stream has given part of them.
std::string words(size_t n) {
  static const char* const list[] = {"alpha ", "beta ", "gamma ", "delta ", "tune ", "wick ", "play ", "list "};
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += list[(i * 7 + i / 3) % 8];
  s.resize(n);
  return s;
}

TEST_F(CutStreams, AnUndoSliceCutShortUnpacksToThePartItHolds) {
  // A slice is packed (zlib) and then scrambled; its packed stream cut short and scrambled again
  // unpacks to the part the stream holds.
  ttextcore* t = newengine(true);
  const std::string slice = words(40000);
  tstr8* b = str__newtext(slice);
  ASSERT_TRUE(zip__compress(b));
  const std::string packed = b->text();
  ASSERT_GT(packed.size(), 100u);
  b->settext(packed.substr(0, packed.size() * 2 / 3));
  ASSERT_TRUE(scr__encode(b));
  t->unpackundo(b);
  const std::string back = b->text();
  EXPECT_GT(back.size(), 1000u);
  EXPECT_LT(back.size(), slice.size());
  EXPECT_TRUE(slice.compare(0, back.size(), back) == 0);
  // The whole slice packs and unpacks to itself.
  b->settext(slice);
  t->packundo(b);
  t->unpackundo(b);
  EXPECT_TRUE(b->text() == slice);
  obj__freeandnil(b);
  obj__freeandnil(t);
}

TEST_F(CutStreams, APackedDocumentCutShortJoinsAMergeWithTheTextItHolds) {
  const std::string text = words(30000);
  tstr8* first = str__newtext(text);
  ASSERT_TRUE(zip__compress(first));
  first->settext(first->text().substr(0, first->len64() / 2));
  tstr8* second = str__newtext("tail");
  tstr8* out = str__new();
  ASSERT_TRUE(doc__merge(first, second, nullptr, out, "txt", "", ""));
  const std::string merged = out->text();
  EXPECT_EQ(merged.compare(0, 200, text, 0, 200), 0) << merged.substr(0, 200);
  EXPECT_NE(merged.find("tail"), std::string::npos);
  EXPECT_LT(merged.size(), text.size());
  obj__freeandnil(first);
  obj__freeandnil(second);
  obj__freeandnil(out);
}

}  // namespace
