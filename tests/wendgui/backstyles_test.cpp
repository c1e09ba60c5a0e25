// Background styles: the table in order with its values, specs and flags; value lookup, clamping and
// setting; "sysback." texts read from and written to the system store (also through the settings
// text and normalisation); spec parsing; and the generated pictures checked pixel by pixel against a
// slow reference of the two-part gradient rule.
#include <cmath>
#include <set>

#include "wendfast/context.h"
#include "wendfast/frame.h"
#include "wendgui/guitest.h"
#include "wendgui/backstyles.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"

namespace {

// Position in this list is the style's index: the table must hold the same names in the same
// order. The index ranges tested further down (2..12 and 65..82 with picture data, 13..64 with a
// spec, 83..92 custom) count on that order too, so adding or moving a style means moving those
// limits as well.
const char* const knames[93] = {
    "Default", "None", "Fuzz", "Fuzz 2", "Fuzz 3", "Plaster", "Plaster 2", "Plaster 3", "Stone", "Stone 2", "Stone 3",
    "Balls", "Balls 2", "Random Color", "Random Color (Fade)", "Random Color (System)", "Random Color (System-Fade)",
    "Gradient Pink (Static)", "Gradient Pink (Fade)", "Gradient Pink (Scrolling)", "Gradient Pink (Scrolling-Narrow)",
    "Gradient Red (Static)", "Gradient Red (Fade)", "Gradient Red (Scrolling)", "Gradient Red (Scrolling-Narrow)",
    "Gradient Green (Static)", "Gradient Green (Fade)", "Gradient Green (Scrolling)",
    "Gradient Green (Scrolling-Narrow)", "Gradient Blue (Static)", "Gradient Blue (Fade)", "Gradient Blue (Scrolling)",
    "Gradient Blue (Scrolling-Narrow)", "Gradient Yellow (Static)", "Gradient Yellow (Fade)",
    "Gradient Yellow (Scrolling)", "Gradient Yellow (Scrolling-Narrow)", "Gradient Orange (Static)",
    "Gradient Orange (Fade)", "Gradient Orange (Scrolling)", "Gradient Orange (Scrolling-Narrow)",
    "Gradient Purple (Static)", "Gradient Purple (Fade)", "Gradient Purple (Scrolling)",
    "Gradient Purple (Scrolling-Narrow)", "Gradient System (Static)", "Gradient System (Fade)",
    "Gradient System (Scrolling)", "Gradient System (Scrolling-Narrow)", "Gradient-Line Pink",
    "Gradient-Line Pink (Strobe)", "Gradient-Line Red", "Gradient-Line Red (Strobe)", "Gradient-Line Green",
    "Gradient-Line Green (Strobe)", "Gradient-Line Blue", "Gradient-Line Blue (Strobe)", "Gradient-Line Yellow",
    "Gradient-Line Yellow (Strobe)", "Gradient-Line Orange", "Gradient-Line Orange (Strobe)", "Gradient-Line Purple",
    "Gradient-Line Purple (Strobe)", "Gradient-Line System", "Gradient-Line System (Strobe)", "Pitted", "Pitted 2",
    "Pitted 3", "Pitted 4", "Vain", "Vain 2", "Vain 3", "Clouds", "Clouds 2", "Ivy", "Ivy 2", "Ivy 3", "Swell",
    "Swell 2", "Swell 3", "Metal", "Metal 2", "Metal 3", "Custom 1", "Custom 2", "Custom 3", "Custom 4", "Custom 5",
    "Custom 6", "Custom 7", "Custom 8", "Custom 9", "Custom 10"};

// A miss is recorded as a failure but does not stop the test, and the index handed back is then
// the 0 that the lookup leaves behind. "Default" cannot be fetched this way while g_backname is
// empty, so callers use index 0 for it directly.
int32_t indexof(const std::string& name) {
  int32_t i = -1;
  EXPECT_TRUE(back__findstyle(name, i)) << name;
  return i;
}

// The ten values of a style as "value" or "value*" (adjustable), space separated.
std::string valuesof(int32_t index) {
  std::string t;
  for (int32_t type = 0; type < back__valuecount; ++type) {
    bool adj = false;
    int32_t cur = 0, def = 0;
    EXPECT_TRUE(back__slotvalue(type, index, adj, cur, def));
    // Current and default agree only while nobody has set a value, so this helper is meant for a
    // freshly built table.
    EXPECT_EQ(cur, def);
    // The separator goes before all values but the first, which leaves no trailing space; "Fuzz 2"
    // starts as "18* -100 0".
    t += (type ? " " : "") + std::to_string(cur) + (adj ? "*" : "");
  }
  return t;
}

// The answer that the info hook gives for "back.name". Tests set it to decide which style
// "Default" leads to; SetUp empties it so that no choice carries over from an earlier test.
std::string g_backname;
// Leaves the value alone for other keys, so only the default background name is steered from here.
void backinfo(const std::string& key, std::string& value) {
  if (key == "back.name") value = g_backname;
}

// Gives each test a freshly built style table and an info hook it can steer. The order in SetUp
// matters: the hooks are saved before they are replaced, and the monitor is scanned before the
// table is built, because the specs carry the monitor's size as plain numbers. TearDown puts the
// saved hooks back before the base class cleans up.
class BackStyles : public GuiTest {
 protected:
  app__hooktable saved;
  void SetUp() override {
    GuiTest::SetUp();
    // The image system outlives a single test, so it is started only if an earlier test has not
    // done so.
    if (!img__started()) img__start();
    saved = app__hooks();
    // Starts from the hooks in force and swaps one entry, so the others go on working as the base
    // fixture left them.
    app__hooktable t = app__gethooks();
    t.infoapp = backinfo;
    app__sethooks(t);
    g_backname.clear();
    gui__installsettings(t);
    // The table follows the monitor of this test, not one an earlier test left behind.
    mon__scan();
    // Building leaves an existing table as it is, so without this reset the values changed by an
    // earlier test would survive into the next one.
    back__testreset();
    back__buildstyles();
  }
  void TearDown() override {
    app__sethooks(saved);
    GuiTest::TearDown();
  }
};

TEST_F(BackStyles, TableOrderNamesAndKinds) {
  // Stops the test on a wrong count, because the loops below go through 93 styles and dereference
  // what they get.
  ASSERT_EQ(back__count(), 93);
  for (int32_t i = 0; i < 93; ++i) EXPECT_EQ(back__style(i)->name, knames[i]) << i;
  // The last index is 92, so 93 is the first one past the end: the lookup gives null and the index
  // check says no.
  EXPECT_EQ(back__style(93), nullptr);
  EXPECT_FALSE(back__validindex(93));
  EXPECT_FALSE(back__validindex(-1));
  // Building again keeps the table as it is.
  back__buildstyles();
  EXPECT_EQ(back__count(), 93);

  // What each kind of style carries.
  for (int32_t i = 0; i < 93; ++i) {
    const tbackstyle& s = *back__style(i);
    const std::string n = s.name;
    // The conditional binds last, so this reads as "2..12, or else 65..82": from "Fuzz" to "Balls
    // 2" and from "Pitted" to "Metal 3".
    const bool texture = i >= 2 && i <= 12 ? true : i >= 65 && i <= 82;
    EXPECT_EQ(s.data != nullptr && s.datasize > 0, texture) << n;
    EXPECT_EQ(!s.spec.empty(), i >= 13 && i <= 64) << n;
    EXPECT_EQ(s.custom, i >= 83) << n;
    // File numbers start at 1 with the first custom style: index 83 gives background1.img32 and
    // index 92 gives background10.img32.
    EXPECT_EQ(s.filename, i >= 83 ? "background" + std::to_string(i - 82) + ".img32" : "") << n;
    // The same range as the specs, since those texts contain sizes taken from the monitor.
    EXPECT_EQ(s.keymonitor, i >= 13 && i <= 64) << n;
    // Only the line styles, whose drawn width depends on the interface scale;
    // LineAndRandomPictures checks that width.
    EXPECT_EQ(s.keyscale, i >= 49 && i <= 64) << n;
    EXPECT_EQ(s.keychange, i >= 13 && i <= 16) << n;
  }
  // Compares the pointers, not the bytes: variants of a texture share one block of picture data
  // and differ only in their values.
  EXPECT_EQ(back__style(indexof("Pitted 4"))->data, back__style(indexof("Pitted"))->data);
  EXPECT_EQ(back__style(indexof("Clouds 2"))->data, back__style(indexof("Clouds"))->data);
  EXPECT_NE(back__style(indexof("Clouds"))->data, back__style(indexof("Metal"))->data);
}

TEST_F(BackStyles, ValuesOfEachKind) {
  // strength colorise speed hstep vstep fstep hwobble vwobble fwobble crate; * = adjustable.
  const struct {
    const char* name;
    const char* values;
  } rows[] = {
      {"Default", "0 0 0 0 0 0 0 0 0 0"},
      {"None", "0 0 0 0 0 0 0 0 0 0"},
      {"Fuzz", "55* -100* 20* 1* 1* 0* 0* 0* 0* 0"},
      {"Balls", "55* -100* 20* 1* 1* 0* 0* 0* 0* 0"},
      {"Metal", "55* -100* 20* 1* 1* 0* 0* 0* 0* 0"},
      {"Fuzz 2", "18* -100 0 0 0 0 0 0 0 0"},
      {"Stone 3", "18* 100 0 0 0 0 0 0 0 0"},
      {"Pitted 2", "10* -100 0 0 0 0 0 0 0 0"},
      {"Vain 3", "17* 100 0 0 0 0 0 0 0 0"},
      {"Ivy 2", "20* -100 0 0 0 0 0 0 0 0"},
      {"Metal 3", "20* 100 0 0 0 0 0 0 0 0"},
      {"Balls 2", "100* -100* 20* 7* -3* 8* 0* 8* 0* 0"},
      {"Pitted 4", "25 0 0 0 0 0 0 0 0 0"},
      {"Clouds", "50* 100* 20* -5* -2* 0* 0* 0* 0* 0"},
      {"Clouds 2", "50* -100* 20* 3* 1* 0* 0* 0* 0* 0"},
      {"Random Color", "40* 100 5* 0 0 0 0 0 0 2*"},
      {"Random Color (Fade)", "40* 100 5* 0 0 10* 0 0 0 2*"},
      {"Random Color (System)", "40* -100 5* 0 0 0 0 0 0 2*"},
      {"Random Color (System-Fade)", "40* -100 5* 0 0 10* 0 0 0 2*"},
      {"Gradient Pink (Static)", "60* 100 0 0 0 0 0 0 0 0"},
      {"Gradient Red (Fade)", "60* 100 18* 0 0 2* 0 0 0 0"},
      {"Gradient Blue (Scrolling)", "60* 100 18* 0 5* 2* 0 0 0 0"},
      {"Gradient System (Scrolling-Narrow)", "60* -100 18* 0 5* 2* 0 0 0 0"},
      {"Gradient-Line Green", "40* 100 18* 3* 0 0 0 0 0 0"},
      {"Gradient-Line System (Strobe)", "45* -100 18* 3* 0 6* 0 0 0 0"},
      {"Custom 1", "50* 100* 0* 0* 0* 0* 0* 0* 0* 0*"},
      {"Custom 10", "50* 100* 0* 0* 0* 0* 0* 0* 0* 0*"},
  };
  // "Default" goes in as index 0 because looking it up by name finds nothing while g_backname is
  // empty.
  for (const auto& r : rows)
    EXPECT_EQ(valuesof(std::string(r.name) == "Default" ? 0 : indexof(r.name)), r.values) << r.name;
  // "Pitted 4" has a strength of 25, yet the answer is no: what counts is having an adjustable
  // value, not a nonzero one.
  EXPECT_FALSE(back__hasvalues(indexof("Pitted 4")));
  EXPECT_FALSE(back__hasvalues(0));
  EXPECT_TRUE(back__hasvalues(indexof("Fuzz 2")));
  EXPECT_FALSE(back__hasvalues(93));
}

TEST_F(BackStyles, SpecsFollowTheMonitor) {
  // Colours are decimal with red in the lowest byte, so 255 is pure red. A static gradient takes
  // the monitor height for both h and j.
  EXPECT_EQ(back__style(indexof("Gradient Red (Static)"))->spec,
            "!gradient;w2;h1080;j1080;k0;a0;b255;c255;d0;p255;s50;");
  // The narrow scrolling form is taller than the monitor, 1080 x 1.5 = 1620, with a gradient of
  // 1080 x 0.5 = 540 rows. 8388863 is 0x8000FF: red 255, green 0, blue 128.
  EXPECT_EQ(back__style(indexof("Gradient Pink (Scrolling-Narrow)"))->spec,
            "!gradient;w2;h1620;j540;k0;a0;b8388863;c8388863;d0;p255;s50;");
  // D = 35 % of the way from black: (89, 0, 45).
  EXPECT_EQ(back__style(indexof("Gradient-Line Pink"))->spec,
            "!v-line;w1920;h2;k-1;a2949209;b8388863;c8388863;d2949209;p255;s50;");
  EXPECT_EQ(back__style(indexof("Random Color (Fade)"))->spec, "!random-color;w10;h10;k-1;;");

  // An odd monitor height: 767 x 1.5 = 1150.5 rounds to the even 1150, 767 x 0.5 = 383.5 to 384.
  back__testreset();
  // The two rectangles differ in height, 767 and 727, so the specs below show that the first one
  // sets the size. The scan and the build must follow in this order, or the table would still
  // carry the old monitor's numbers.
  plat__testsetmonitors({{{0, 0, 1366, 767}, {0, 0, 1366, 727}, 96}});
  mon__scan();
  back__buildstyles();
  EXPECT_EQ(back__style(indexof("Gradient Orange (Scrolling-Narrow)"))->spec,
            "!gradient;w2;h1150;j384;k0;a0;b33023;c33023;d0;p255;s50;");
  EXPECT_EQ(back__style(indexof("Gradient Orange (Fade)"))->spec,
            "!gradient;w2;h767;j767;k0;a0;b33023;c33023;d0;p255;s50;");
  // The system colour is white here, and 35 % of 255 is 89.25, so the dark end is 89 in all three
  // channels: 0x595959 or 5855577.
  EXPECT_EQ(back__style(indexof("Gradient-Line System"))->spec,
            "!v-line;w1366;h2;k-1;a5855577;b16777215;c16777215;d5855577;p255;s50;");
}

TEST_F(BackStyles, FindingByName) {
  int32_t i = -1;
  EXPECT_TRUE(back__findstyle("fuzz 2", i));
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(back__findstyle("NONE", i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(back__findstyle("custom 10", i));
  EXPECT_EQ(i, 92);
  // With g_backname empty even "Default" is a miss. "Fuzz " shows that a trailing space is not
  // trimmed away.
  for (const char* miss : {"", "Fuzz 4", "Fuzz ", "Default"}) {
    // Set to -1 first, so the 0 checked below must have been written by the failed lookup.
    i = -1;
    EXPECT_FALSE(back__findstyle(miss, i)) << miss;
    EXPECT_EQ(i, 0) << miss;
  }
  // "Default" stands for the application's named style; naming "Default" again finds nothing.
  g_backname = "Clouds 2";
  EXPECT_TRUE(back__findstyle("DEFAULT", i));
  EXPECT_EQ(i, 73);
  // The hook now names "Default" itself; the lookup must end as a miss instead of following the
  // name round in a circle.
  g_backname = "Default";
  EXPECT_FALSE(back__findstyle("default", i));
  EXPECT_EQ(i, 0);
}

TEST_F(BackStyles, ValueTypesClampingAndSetting) {
  const char* const names[] = {"strength", "colorise", "speed",   "hstep",   "vstep",
                               "fstep",    "hwobble",  "vwobble", "fwobble", "crate"};
  // Both lists run parallel to the names above: strength goes from 0 to 220, colorise from -100 to
  // 100, and so on.
  const int32_t lo[] = {0, -100, 0, -200, -200, 0, 0, 0, 0, 0}, hi[] = {220, 100, 60, 200, 200, 50, 300, 300, 200, 100};
  int32_t t = -1;
  for (int32_t type = 0; type < 10; ++type) {
    EXPECT_TRUE(back__valuetype(txt__upper(names[type]), t));
    EXPECT_EQ(t, type);
    EXPECT_EQ(back__clampvalue(type, -100000), lo[type]) << names[type];
    EXPECT_EQ(back__clampvalue(type, 100000), hi[type]) << names[type];
    // 3 lies inside all ten ranges, so it must come back unchanged.
    EXPECT_EQ(back__clampvalue(type, 3), 3);
  }
  EXPECT_FALSE(back__valuetype("strength ", t));
  EXPECT_EQ(t, 0);
  // A type outside 0..9 has no range and gives 0, whatever value is passed.
  EXPECT_EQ(back__clampvalue(10, 5), 0);
  EXPECT_EQ(back__clampvalue(-1, 5), 0);

  const int32_t fuzz2 = indexof("Fuzz 2");
  EXPECT_TRUE(back__setvalue(back__strength, fuzz2, 500, false));  // adjustable, clamped
  // The call before asked for 500 and stored the clamped 220, so asking for 220 now changes
  // nothing and the result is false.
  EXPECT_FALSE(back__setvalue(back__strength, fuzz2, 220, false));  // no change
  EXPECT_FALSE(back__setvalue(back__speed, fuzz2, 9, false));       // fixed
  EXPECT_TRUE(back__setvalue(back__speed, fuzz2, 9, true));         // forced
  EXPECT_FALSE(back__setvalue(back__speed, 93, 9, true));
  EXPECT_FALSE(back__setvalue(10, fuzz2, 9, true));
  bool adj = true;
  // The outputs start with values that cannot be the right answer, which proves that the calls
  // write them.
  int32_t cur = 7, def = 7;
  EXPECT_TRUE(back__getvalue(back__strength, fuzz2, adj, cur));
  EXPECT_TRUE(adj);
  EXPECT_EQ(cur, 220);
  EXPECT_TRUE(back__slotvalue(back__speed, fuzz2, adj, cur, def));
  EXPECT_FALSE(adj);
  EXPECT_EQ(cur, 9);
  // Forcing changed the current value only; the default stays 0 and the value is still marked as
  // fixed.
  EXPECT_EQ(def, 0);
  adj = true, cur = def = 7;
  // On a bad index the outputs are still written, as false and zeros, so a caller never goes on
  // with stale values.
  EXPECT_FALSE(back__slotvalue(back__speed, 200, adj, cur, def));
  EXPECT_FALSE(adj);
  EXPECT_EQ(cur + def, 0);
  adj = true, cur = 7;
  EXPECT_FALSE(back__getvalue(-1, fuzz2, adj, cur));
  EXPECT_FALSE(adj);
  EXPECT_EQ(cur, 0);

  // A cleared slot keeps its place in the table but loses its name and values.
  back__clearstyle(fuzz2);
  EXPECT_TRUE(back__validindex(fuzz2));
  EXPECT_EQ(back__style(fuzz2)->name, "");
  EXPECT_FALSE(back__hasvalues(fuzz2));
  // Clearing outside the table does nothing, and the count stays at 93.
  back__clearstyle(200);
  back__clearstyle(-1);
  EXPECT_EQ(back__count(), 93);
}

TEST_F(BackStyles, ReadingStoredTexts) {
  const int32_t fuzz = indexof("Fuzz"), custom3 = indexof("Custom 3"), pitted4 = indexof("Pitted 4");
  tvars8* store = vars__new(0);
  const struct {
    const char* style;
    const char* text;
    bool reset;
    bool result;
    int32_t type;
    int32_t expect;
  } rows[] = {
      // Beyond the range is clamped; a fixed value is not touched.
      {"Fuzz", "strength:300;crate:7;", true, true, back__strength, 220},
      {"Fuzz", "strength:300;crate:7;", true, true, back__crate, 0},
      // Names are read without regard to case.
      {"Custom 3", "Strength:80;", true, true, back__strength, 80},
      // A last field without ";" is dropped, unknown names and fields without ":" are skipped.
      {"Custom 3", "speed:9;hstep:4", true, true, back__hstep, 0},
      {"Custom 3", "nosuch:1;speed;vstep:-7;", true, true, back__vstep, -7},
      // Lenient numbers.
      {"Custom 3", "fstep: 12;", true, true, back__fstep, 12},
      // Too short to hold a value: nothing read, but the reset still happened.
      {"Custom 3", "s;", true, false, back__strength, 50},
      // Without reset earlier values stay; an unchanged value reports no change.
      {"Custom 3", "hwobble:5;", false, true, back__hwobble, 5},
      {"Custom 3", "hwobble:5;", false, false, back__hwobble, 5},
      {"Pitted 4", "strength:90;", true, false, back__strength, 25},
  };
  back__setvalue(back__strength, custom3, 99, false);
  // The rows build on each other, because store and table are shared. The first hwobble row stores
  // 5, so the second one, also without a reset, finds nothing to change.
  for (const auto& r : rows) {
    const int32_t index = indexof(r.style);
    store->put(std::string("sysback.") + r.style, r.text);
    // The result speaks only of values read from the text, not of the reset. The row before "s;"
    // leaves fstep at 12, which the reset puts back, and still the answer is false.
    EXPECT_EQ(back__readstyle(index, store, r.reset), r.result) << r.style << " " << r.text;
    bool adj = false;
    int32_t cur = 0;
    back__getvalue(r.type, index, adj, cur);
    EXPECT_EQ(cur, r.expect) << r.style << " " << r.text;
  }
  EXPECT_FALSE(back__readstyle(93, store, true));
  EXPECT_FALSE(back__readstyle(fuzz, nullptr, true));
  (void)pitted4;
  obj__freeandnil(store);
}

TEST_F(BackStyles, WritingAndTheSettingsText) {
  tvars8* store = vars__new(0);
  back__writesettings(store);
  // Only adjustable values are written, in the order of the value types. The crate of "Fuzz" is
  // fixed and therefore left out, while "Random Color" keeps just three fields.
  EXPECT_EQ(store->gettext("sysback.Fuzz"),
            "strength:55;colorise:-100;speed:20;hstep:1;vstep:1;fstep:0;hwobble:0;vwobble:0;fwobble:0;");
  EXPECT_EQ(store->gettext("sysback.Random Color"), "strength:40;speed:5;crate:2;");
  EXPECT_EQ(store->gettext("sysback.Custom 7"),
            "strength:50;colorise:100;speed:0;hstep:0;vstep:0;fstep:0;hwobble:0;vwobble:0;fwobble:0;crate:0;");
  for (const char* none : {"sysback.Pitted 4", "sysback.Default", "sysback.None"})
    EXPECT_FALSE(store->exists(none)) << none;
  int32_t n = 0, pos = 0;
  std::string name;
  while (store->nextname(pos, name)) ++n;
  // The 93 styles less "Default", "None" and "Pitted 4", which have nothing adjustable and so get
  // no entry.
  EXPECT_EQ(n, 90);
  obj__freeandnil(store);

  // The settings text: stored values are read (names matched without regard to case), every style
  // first goes back to its defaults, and normalisation writes every style's text back.
  const int32_t fuzz = indexof("Fuzz"), stone = indexof("Stone");
  // Moves "Stone" off its default of 55. The text below does not mention it, so finding 55 again
  // shows that loading resets styles the text leaves out.
  back__setvalue(back__strength, stone, 7, false);
  tstr8* b = str__newtext("sysback.fuzz: hstep:-9;strength:70;\nsysback.Pitted 4: strength:1;\n");
  gui__setsyssettingstext(b);
  obj__freeandnil(b);
  bool adj = false;
  int32_t cur = 0;
  back__getvalue(back__strength, stone, adj, cur);
  EXPECT_EQ(cur, 55);
  back__getvalue(back__hstep, fuzz, adj, cur);
  EXPECT_EQ(cur, -9);
  tvars8* sys = gui__sysstore();
  // The stored text is complete although only two fields were given: the others are written back
  // with their defaults, in the fixed order and under the style's own spelling.
  EXPECT_EQ(sys->gettext("sysback.Fuzz"),
            "strength:70;colorise:-100;speed:20;hstep:-9;vstep:1;fstep:0;hwobble:0;vwobble:0;fwobble:0;");
  EXPECT_FALSE(sys->exists("sysback.Pitted 4"));
  // A second pass over a store that is already normal reports no change.
  EXPECT_FALSE(gui__normalisesyssettings(sys));
  // A store that lacks a style's text is corrected.
  sys->put("sysback.Fuzz", "strength:1;");
  // A text with just one of the nine fields counts as incomplete, so it is rewritten and the call
  // reports a change.
  EXPECT_TRUE(gui__normalisesyssettings(sys));
}

// ---- Specs and pictures ------------------------------------------------------------------------------

TEST_F(BackStyles, SpecParsing) {
  // Missing sizes come from the monitor, 1920 x 1080. A missing j, or one that is zero or
  // negative, becomes the height in force: "H9" with "j0" gives 9, and "j-3" without a height
  // gives 1080.
  const struct {
    const char* spec;
    bool gen;
    const char* name;
    int32_t w, h, j, k, a, b, c, d, p, s;
  } rows[] = {
      {"", false, "", 1920, 1080, 1080, 0, 0, 255, 255, 0, 255, 50},
      {"!gradient;w2;h10;j4;k-1;a1;b2;c3;d4;p5;s6;", true, "gradient", 2, 10, 4, -1, 1, 2, 3, 4, 5, 6},
      // A last field without ";" is lost; keys ignore case; empty fields and unknown keys are skipped.
      {"!gradient;h10;w2", true, "gradient", 1920, 10, 10, 0, 0, 255, 255, 0, 255, 50},
      {";;W7;;H9;X5;j0;", false, "", 7, 9, 9, 0, 0, 255, 255, 0, 255, 50},
      {"!Gradient;j-3;s 40;", true, "Gradient", 1920, 1080, 1080, 0, 0, 255, 255, 0, 255, 40},
  };
  for (const auto& r : rows) {
    const tbackspec s = back__parsespec(r.spec);
    EXPECT_EQ(s.hasgenerator, r.gen) << r.spec;
    EXPECT_EQ(s.generator, r.name) << r.spec;
    // Both lists keep the field order of the struct above, so the index in a failure message
    // counts w, h, j, k, a, b, c, d, p, s from 0.
    const int32_t got[] = {s.w, s.h, s.j, s.k, s.a, s.b, s.c, s.d, s.p, s.s};
    const int32_t want[] = {r.w, r.h, r.j, r.k, r.a, r.b, r.c, r.d, r.p, r.s};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << r.spec << " field " << i;
  }
}

// The two-part gradient of the drawing engine, one row: rows top..bottom, upper part colours a to b,
// lower part c to e, split at percent.
int32_t refmix(int32_t a, int32_t b, long double t) {
  // At or beyond the ends the colour is returned as it is, with no rounding.
  if (t <= 0) return a;
  if (t >= 1) return b;
  int32_t r = 0;
  for (int32_t sh = 0; sh < 32; sh += 8) {
    // Each byte is mixed by itself and rounded to nearest, halves to even: 0 and 255 at t = 0.5
    // give 127.5, which becomes 128.
    const long double x = t * ((b >> sh) & 255) + (1 - t) * ((a >> sh) & 255);
    r |= (int32_t(std::nearbyintl(x)) & 255) << sh;
  }
  return r;
}
// Plain arithmetic for one row, to compare with the drawn picture. Take 4 rows with l = 2 from top
// 0: row 0 is a, row 1 is halfway from a to b, row 2 is halfway from c to e, and row 3 is e. The
// upper part thus stops short of b, and the lower part starts past c.
int32_t refrow(int32_t y, int32_t top, int32_t bottom, int32_t a, int32_t b, int32_t c, int32_t e, int32_t percent) {
  const int32_t k = std::max(bottom - top + 1, 1);
  long double f = percent * 0.01L;
  f = std::clamp(f, 0.0L, 1.0L);
  const int32_t l = int32_t(std::truncl(k * f));
  // The minimum of 1 keeps both divisors above zero when the split leaves one part empty. s is the
  // last row of the upper part; with l = 0 it is top - 1, so all rows belong to the lower part.
  const int32_t u = std::max(l, 1), d = std::max(k - l, 1), s = top + l - 1;
  if (y <= s) return refmix(a, b, (long double)(y - top) / u);
  return refmix(c, e, (long double)(y - s) / d);
}
// Pixel value (blue low) of a colour value with an alpha.
uint32_t pix(int32_t colour, uint32_t alpha) {
  return (alpha << 24) | uint32_t(colour & 0xFF) << 16 | uint32_t(colour & 0xFF00) | uint32_t((colour >> 16) & 0xFF);
}

// Compares every pixel with the expectation; reports the first few differences.
template <class F>
void expectpixels(tobjectex* im, int32_t w, int32_t h, F want, const std::string& what) {
  // A wrong size ends this helper before any pixel is read, but not the test that called it.
  ASSERT_EQ(img__width(im), w) << what;
  ASSERT_EQ(img__height(im), h) << what;
  int32_t bad = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The image is read by row and then column, while the expectation takes x and then y.
      const uint32_t got = img__pixel32(im, y, x), exp = want(x, y);
      // The counter rises only on a difference, so five are printed at most. The switch to hex
      // comes after the coordinates, which stay decimal.
      if (got != exp && ++bad <= 5) ADD_FAILURE() << what << " at " << x << "," << y << std::hex << " got " << got << " want " << exp;
    }
}

TEST_F(BackStyles, GradientPicturesAgainstTheReference) {
  const int32_t c1 = 0x102030, c2 = 0xF0E0D0, c3 = 0x00FF80, c4 = 0x336699;
  // The leading ";" closes the field before it in the specs below, and the final one is needed
  // because a last field without it is dropped.
  const std::string colours = ";a" + std::to_string(c1) + ";b" + std::to_string(c2) + ";c" + std::to_string(c3) +
                              ";d" + std::to_string(c4) + ";";
  trawimage* im = img__newraw32(1, 1);
  trovovizacontext* before = nullptr;
  // Remembers the selected drawing context; the check at the end demands that rendering leaves the
  // same one selected.
  fd__getselect(before);

  // Transparent fill, gradient over the top five rows.
  ASSERT_TRUE(back__renderspec(im, "!gradient;w3;h7;j5;k-1;s40" + colours));
  expectpixels(im, 3, 7, [&](int32_t, int32_t y) { return y < 5 ? pix(refrow(y, 0, 4, c1, c2, c3, c4, 40), 255) : 0u; },
               "k-1");
  // Nothing filled (k -2) and j below h: the rows under the gradient are made transparent too.
  ASSERT_TRUE(back__renderspec(im, "!gradient;w4;h6;j2;k-2;s50" + colours));
  expectpixels(im, 4, 6, [&](int32_t, int32_t y) { return y < 2 ? pix(refrow(y, 0, 1, c1, c2, c3, c4, 50), 255) : 0u; },
               "k-2");
  // A colour fill stays under the gradient's rows; j 0 means the whole height.
  ASSERT_TRUE(back__renderspec(im, "!gradient;w2;h5;j4;k255;s0" + colours));
  expectpixels(im, 2, 5, [&](int32_t, int32_t y) { return y < 4 ? pix(refrow(y, 0, 3, c1, c2, c3, c4, 0), 255) : pix(255, 255); },
               "k255");
  ASSERT_TRUE(back__renderspec(im, "!gradient;w1;h9;j0;s100" + colours));
  expectpixels(im, 1, 9, [&](int32_t, int32_t y) { return pix(refrow(y, 0, 8, c1, c2, c3, c4, 100), 255); }, "j0");
  // Half opacity over a fill: colours premultiplied, the fill shows through, the alpha kept.
  const int32_t fill = 0x4080C0, o = 128;
  ASSERT_TRUE(back__renderspec(im, "!gradient;w2;h4;j4;k" + std::to_string(fill) + ";p128;s50" + colours));
  auto premul = [&](int32_t c) {
    int32_t r = 0;
    // Multiplies by 128 and drops the low eight bits, so 0xF0 (240) becomes 120. This happens
    // before the colours are mixed, which rounds differently from scaling the mixed row.
    for (int32_t sh = 0; sh < 24; sh += 8) r |= ((o * ((c >> sh) & 255)) >> 8) << sh;
    return r;
  };
  expectpixels(im, 2, 4, [&](int32_t, int32_t y) {
    // The fill keeps (255 - 128) / 256 of its strength: its red of 192 gives 127 x 192 >> 8 = 95,
    // and the row's red is added. The sum is at most 126 + 127 = 253, so no channel carries into
    // the next.
    const int32_t row = refrow(y, 0, 3, premul(c1), premul(c2), premul(c3), premul(c4), 50);
    int32_t out = 0;
    for (int32_t sh = 0; sh < 24; sh += 8)
      out |= ((((255 - o) * ((fill >> sh) & 255)) >> 8) + ((row >> sh) & 255)) << sh;
    return pix(out, 255);
  }, "p128");

  // A built-in gradient style at full size: top row black, bottom row black, red in between.
  ASSERT_TRUE(back__renderspec(im, back__style(indexof("Gradient Red (Static)"))->spec));
  expectpixels(im, 2, 1080, [&](int32_t, int32_t y) { return pix(refrow(y, 0, 1079, 0, 255, 255, 0, 50), 255); },
               "Gradient Red (Static)");
  // The outer rows land exactly on the end colours, at t = 0 and t = 1, so they can be checked
  // without the reference.
  EXPECT_EQ(img__pixel32(im, 0, 0), 0xFF000000u);
  EXPECT_EQ(img__pixel32(im, 1079, 1), 0xFF000000u);
  EXPECT_EQ(img__cellcount(im), 1);

  trovovizacontext* after = nullptr;
  fd__getselect(after);
  EXPECT_EQ(before, after);
  obj__freeandnil(im);
}

TEST_F(BackStyles, EveryImageKindTakesThePicture) {
  const int32_t c1 = 0x0000FF, c2 = 0x00FF00, c3 = 0xFF0000, c4 = 0x808080;
  const std::string spec = "!gradient;w3;h5;j4;k" + std::to_string(0x123456) + ";a" + std::to_string(c1) + ";b" +
                           std::to_string(c2) + ";c" + std::to_string(c3) + ";d" + std::to_string(c4) + ";s50;";
  // All start at 1 x 1, so the call has to resize them to the spec's 3 x 5 as well as draw.
  tobjectex* images[] = {img__new24(1, 1), img__new32(1, 1), img__newraw32(1, 1), img__newwin24(1, 1),
                         img__newwin32(1, 1)};
  for (tobjectex* im : images) {
    ASSERT_TRUE(back__renderspec(im, spec)) << im->classname();
    // The fill is a real colour, not a transparent one, so the whole picture is opaque and one
    // expectation with alpha 255 serves all five kinds.
    expectpixels(im, 3, 5, [&](int32_t, int32_t y) { return pix(y < 4 ? refrow(y, 0, 3, c1, c2, c3, c4, 50) : 0x123456, 255); },
                 std::string(im->classname()) + " " + std::to_string(img__bits(im)));
    obj__freeandnil(im);
  }
}

TEST_F(BackStyles, LineAndRandomPictures) {
  const int32_t a = 0x2D0059, b = 0x8000FF;
  trawimage* im = img__newraw32(1, 1);
  // The line runs across round(scale x 100) columns, the rest stays transparent.
  for (const double scale : {1.0, 0.5, 1.25}) {
    gui__setscale(scale);
    const int32_t n = int32_t(std::nearbyint(scale * 100));
    ASSERT_TRUE(back__renderspec(im, "!v-line;w120;h2;k-1;a" + std::to_string(a) + ";b" + std::to_string(b) + ";c" +
                                         std::to_string(b) + ";d" + std::to_string(a) + ";p255;s50;"));
    expectpixels(im, 120, 2, [&](int32_t x, int32_t) { return x < n ? pix(refrow(x, 0, n - 1, a, b, b, a, 50), 255) : 0u; },
                 "v-line at " + std::to_string(scale));
  }
  // The scale is shared state, so it goes back to 1.0 before anything else draws.
  gui__setscale(1.0);

  // One random colour, each channel 100..255; not always the same one.
  std::set<uint32_t> seen;
  for (int32_t run = 0; run < 8; ++run) {
    ASSERT_TRUE(back__renderspec(im, back__style(indexof("Random Color"))->spec));
    // Takes one pixel as the colour of this run; the comparison that follows then shows that the
    // whole picture has it.
    const uint32_t p = img__pixel32(im, 0, 0);
    expectpixels(im, 10, 10, [&](int32_t, int32_t) { return p; }, "random");
    EXPECT_EQ(p >> 24, 255u);
    for (int32_t sh = 0; sh < 24; sh += 8) {
      EXPECT_GE((p >> sh) & 255, 100u);
    }
    seen.insert(p);
  }
  // With 156 possible values per channel, eight equal draws in a row are practically impossible,
  // so one single colour means that the choice is not random.
  EXPECT_GT(seen.size(), 1u);
  obj__freeandnil(im);
}

TEST_F(BackStyles, SpecsThatDrawNothing) {
  // Starts at 3 x 3, a size the specs below do not ask for, so a picture that was resized in spite
  // of a refusal can be noticed.
  trawimage* im = img__newraw32(3, 3);
  EXPECT_FALSE(back__renderspec(nullptr, "!gradient;"));
  EXPECT_FALSE(back__renderspec(im, "w5;h5;k255;"));  // no generator: untouched
  EXPECT_EQ(img__width(im), 3);
  EXPECT_FALSE(back__renderspec(im, "!Gradient;w2;h2;"));  // the name is compared exactly
  EXPECT_FALSE(back__renderspec(im, "!plasma;w2;h2;"));
  // 100000 x 100000 is ten thousand million pixels, more than a 32-bit count can hold; the call
  // must refuse it, just as it refuses a width of zero.
  EXPECT_FALSE(back__renderspec(im, "!gradient;w100000;h100000;"));
  EXPECT_FALSE(back__renderspec(im, "!gradient;w0;h5;"));
  obj__freeandnil(im);
}

}  // namespace
