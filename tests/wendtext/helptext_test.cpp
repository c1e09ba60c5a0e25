// Help tags (titles into the topic list, alignment, built-in pictures sharing a slot, information
// values, a value holding its own tag), the word tests and the spell pass.
#include "platform/core/testing.h"
#include "wendroot/textlist.h"
#include "wendshell/hooks.h"
#include "wendteps/teps.h"
#include "wendtext/texttest.h"

namespace {

// Tagged or plain text is typed into an engine, then turned into a formatted document by the help
// pass, split into words, or run through the spell check. The help pass rewrites the engine's own
// text, so the tests read the result back from the same object. The teps must be started before a
// test body and stopped after it; engines are locals of the body, so they are gone by then. Hooks,
// the message box sink and g_name outlive a test, so a test that changes them puts them back.
class HelpText : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    teps__start();
  }
  void TearDown() override {
    teps__stop();
    TextTest::TearDown();
  }
};

// Owns one engine for the length of a scope. The level is raised to 2 before the text goes in, as
// plain picture insertion does nothing at level 1.
struct tengine {
  ttextcore* t = doc__newtextcore();
  explicit tengine(const std::string& s = "") {
    t->level = 2;
    t->inserttext(s);
  }
  ~tengine() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
};

std::string g_name = "Tunewick";
// Answers for the information hook. A key it does not know empties the value, so nothing is left
// over from an earlier lookup.
void fakeinfo(const std::string& key, std::string& value) {
  if (key == "name") value = g_name;
  else if (key == "url.software") value = "https://example.org/tw";
  else value.clear();
}

TEST_F(HelpText, TagsBecomeFormattingPicturesAndValues) {
  tengine t("[t]Intro\nSome [c]centred\n[*] and [*] [tep:nosuchname]x [[y] [unknown]z [adname]. [programurl]\n[r]End");
  tdynamicstring* topics = obj__make<tdynamicstring>();
  t->helptext(false, false, "", "", 0, topics);
  const std::string s = text(t.t);
  // Two pictures (character 0) that share one image slot.
  const size_t p1 = s.find('\0'), p2 = s.find('\0', p1 + 1);
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  EXPECT_EQ(t->slotat(int32_t(p1) + 1), t->slotat(int32_t(p2) + 1));
  EXPECT_EQ(t->images[t->slotat(int32_t(p1) + 1)].picture, 423);
  std::string plain = s;
  // The later picture goes first, so that p1 still points at the earlier one.
  plain.erase(p2, 1);
  plain.erase(p1, 1);
  // Unknown tags vanish, and so do values with no answer. In "[[y]" the first bracket stays as
  // text and "[y]" is dropped as a tag.
  EXPECT_EQ(plain, "Intro\nSome centred\n and  x [ z . \nEnd\n");
  EXPECT_TRUE(t->styles[t->slotat(1)].bold);
  EXPECT_FALSE(t->styles[t->slotat(7)].bold);
  // Position 8 lies in "Some", before the [c] tag, so the tag aligns its whole paragraph and not
  // just what follows it.
  EXPECT_EQ(t->alignat(8), 1);
  EXPECT_EQ(t->alignat(1), 0);
  EXPECT_EQ(t->alignat(t->len()), 2);
  ASSERT_EQ(topics->count, 1);
  EXPECT_EQ(topics->getitem(0), "1|Intro");
  EXPECT_EQ(t->caret, 1);
  obj__freeandnil(topics);
}

TEST_F(HelpText, ValuesComeFromTheInformationChainAndAreNotScannedAgain) {
  const app__hooktable saved = app__hooks();
  app__hooktable h = saved;
  h.infoapp = fakeinfo;
  app__sethooks(h);
  // The value contains its own tag; scanning inserted values again would expand it without end.
  g_name = "Loop [programname] x";
  tengine t("Name: [programname], site [PROGRAMURL].");
  t->loadhelp(true, false, nullptr);
  EXPECT_EQ(text(t.t), "Name: Loop [programname] x, site https://example.org/tw.\n");
  tengine o("[programname] [version]");
  // The version and name passed in win over the hook, which is still installed here.
  o->helptext(false, false, "9.9", "Given", 0, nullptr);
  EXPECT_EQ(text(o.t), "Given 9.9\n");
  tengine raw("[t]Title [programname] [l]x");
  // With the second flag true, [t] and [programname] stay as written, yet [l] is still removed.
  raw->helptext(false, true, "", "", 0, nullptr);
  EXPECT_EQ(text(raw.t), "[t]Title [programname] x\n");
  app__sethooks(saved);
  g_name = "Tunewick";
}

TEST_F(HelpText, WordTestsAndSpans) {
  // The literal is split because the hex escape would otherwise take the "a" as a further digit.
  tengine t("don't 'quote well-known caf\xE9 \x8A" "a");
  struct tcase {
    int32_t pos;
    bool hyphen;
    std::string word;
  };
  // With the flag true a hyphen ends a word, so 15 gives "well" and 21 gives "known". Position 32
  // is the closing line feed: a position just after a word still finds it.
  for (const tcase& c : {tcase{2, false, "don't"}, tcase{8, false, "quote"}, tcase{15, false, "well-known"},
                         tcase{15, true, "well"}, tcase{21, true, "known"}, tcase{27, false, "caf\xE9"},
                         tcase{32, false, "a"}}) {
    int32_t f = 0, l = 0;
    std::string w;
    t->wordspan(c.pos, c.hyphen, f, l, w);
    EXPECT_EQ(w, c.word) << c.pos;
  }
  EXPECT_TRUE(t->wordbreak(7, false));   // an apostrophe before a word's first letter
  EXPECT_FALSE(t->wordbreak(4, false));  // between two letters
  EXPECT_TRUE(t->wordbreak(30, false));  // byte 138 is no letter here
  int32_t f = 0, l = 0;
  std::string w;
  t->wordspan(7, false, f, l, w);  // a blank then the apostrophe: breaks
  // No word on either side leaves the first position at -1 and the word empty.
  EXPECT_EQ(f, -1);
  EXPECT_EQ(w, "");
}

TEST_F(HelpText, SpellPassSelectsTheNextMisspeltWordThenSaysItIsComplete) {
  std::filesystem::create_directories(root + "/settings");
  tw__writeall(root + "/settings/main.dic", "good\nwords\nwell\nknown\n");
  // Unloading first makes the load read the dictionary just written, not keep an earlier one.
  spell__unload();
  spell__load();
  std::vector<std::string> messages;
  plat__testmsgboxsink([&](const plat__msgbox& m) {
    messages.push_back(m.text);
    return IDOK;
  });
  tengine t("good wordz well-knwn words");
  t->setcaret(1);
  t->spellcheck();
  EXPECT_EQ(t->spelllastword, "wordz");
  EXPECT_EQ(t->selfirst(), 6);
  EXPECT_EQ(t->sellen(), 5);
  t->spellcheck();  // the hyphenated word is tested part by part
  EXPECT_EQ(t->spelllastword, "knwn");
  EXPECT_TRUE(messages.empty());
  t->spellcheck();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Spell check complete"), std::string::npos);
  // A further call does not wrap round to "wordz"; it reports completion again.
  t->spellcheck();
  EXPECT_EQ(messages.size(), 2u);
  // The sink refers to the local message list, so it must be removed before the list goes away.
  plat__testmsgboxsink(nullptr);
}

}  // namespace
