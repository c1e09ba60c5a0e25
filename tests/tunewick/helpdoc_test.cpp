// The player's help document: the stored form linked into the program holds exactly the help-tag
// text of src/tunewick/help/help.txt, and its tags expand into titled topics. Run with
// TW_WRITE_HELPDOC=1 to make src/tunewick/helpdoc.inc again from the text (the generator).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/testutil.h"
#include "tunewick/helpdoc.h"
#include "wendfast/frame.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendtext/wendtext.h"
#include "wendwin/wendwin.h"
#include "wendzip/zip.h"

namespace {

std::string source() { return tw__readall(std::string(TW_SOURCE_DIR) + "/src/tunewick/help/help.txt"); }

// The stored form of a help text: loaded as text, saved as a styled-text document, compressed.
std::string makestored(const std::string& text) {
  ttextcore* t = doc__newtextcore();
  tstr8* b = str__newtext(text);
  t->load(b, "txt");
  t->save(b, "yrd", 1, t->len());
  zip__compress(b);
  std::string out = b->text();
  obj__freeandnil(b);
  obj__freeandnil(t);
  return out;
}

class HelpDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    win__apistart();
    if (!fd__started()) fd__start();
    if (!img__started()) img__start();
  }
};

TEST_F(HelpDoc, StoredFormHoldsTheHelpText) {
  const std::string text = source();
  ASSERT_FALSE(text.empty());
  if (std::getenv("TW_WRITE_HELPDOC")) {
    const std::string stored = makestored(text);
    std::ostringstream inc;
    inc << "// Made from help/help.txt by tests/tunewick/helpdoc_test.cpp; do not edit.\n";
    for (size_t i = 0; i < stored.size(); ++i)
      inc << static_cast<int>(static_cast<uint8_t>(stored[i])) << (i + 1 < stored.size() ? "," : "")
          << ((i + 1) % 24 == 0 ? "\n" : "");
    inc << "\n";
    tw__writeall(std::string(TW_SOURCE_DIR) + "/src/tunewick/helpdoc.inc", inc.str());
    GTEST_SKIP() << "helpdoc.inc written; build again";
  }
  tstr8* b = str__new();
  b->addbuf(tw__helpdoc, tw__helpdocsize);
  ASSERT_TRUE(zip__decompress(b, 1 << 24)) << "stored help is not compressed: run with TW_WRITE_HELPDOC=1";
  ttextcore* t = doc__newtextcore();
  ASSERT_TRUE(t->load(b, "yrd"));
  std::string loaded = t->chars->text();
  std::string want = text;
  if (want.empty() || want.back() != '\n') want += '\n';
  EXPECT_EQ(loaded, want) << "help.txt changed: run with TW_WRITE_HELPDOC=1";
  // The tags become topics, one per title line.
  tdynamicstring* topics = obj__make<tdynamicstring>();
  t->loadhelp(true, false, topics);
  size_t titles = 0;
  for (size_t at = text.find("[t]"); at != std::string::npos; at = text.find("[t]", at + 1)) ++titles;
  EXPECT_EQ(topics->count, static_cast<int32_t>(titles));
  EXPECT_EQ(topics->getitem(0).substr(topics->getitem(0).find('|') + 1), "Getting started");
  EXPECT_EQ(t->chars->text().find('['), std::string::npos);
  obj__freeandnil(topics);
  obj__freeandnil(t);
  obj__freeandnil(b);
}

}  // namespace
