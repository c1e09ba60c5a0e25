// System settings: the defaults after a first load, normalisation and the saved file's order, restoring
// the defaults, the apply's looks and its re-entry guard, the getter's special keys, plain sizes and the
// close request.
#include <filesystem>
#include <functional>

#include "wendgui/guitest.h"
#include "wendfast/frame.h"
#include "wendfast/text.h"
#include "wendgui/app.h"
#include "wendgui/backstyles.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/storage.h"

namespace {

std::string readsettingsfile(const std::string& name) {
  std::string path, err;
  app__settingsfile(name, path);
  tstr8* b = str__new();
  const bool ok = io__readfile(path, b, err);
  std::string t = ok ? str__text(b) : std::string("<missing>");
  obj__freeandnil(b);
  return t;
}
void writesettingsfile(const std::string& name, const std::string& text) {
  std::string path, err;
  app__settingsfile(name, path);
  tstr8* b = str__newtext(text);
  EXPECT_TRUE(io__writefile(path, b, err)) << err;
  obj__freeandnil(b);
}

class Settings : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    app__hooktable t = app__gethooks();
    gui__installsettings(t);
  }
  tvars8* store() { return gui__sysstore(); }
};

TEST_F(Settings, FirstLoadHoldsTheDefaultsAndSavesInTableOrder) {
  EXPECT_FALSE(gui__loadsyssettings());
  EXPECT_TRUE(syssettingsloaded);
  const struct {
    const char* key;
    const char* value;
  } rows[] = {{"bordersize", "7"},  {"fontsize", "10"},       {"fontsize2", "12"},         {"scrollsize", "20"},
              {"sparkle", "7"},     {"brightness", "100"},    {"framename", "default"},    {"backname", "default"},
              {"colorname", "?Default"}, {"mididevice", "-1"}, {"scalemode", "3"},         {"round", "1"}};
  for (const auto& r : rows) EXPECT_EQ(store()->gettext(r.key), r.value) << r.key;
  EXPECT_EQ(store()->gettext("?custom3").size(), 316u);

  ASSERT_TRUE(gui__savesyssettings());
  const std::string saved = readsettingsfile("sys-settings.ini");
  EXPECT_EQ(saved.compare(0, 20, "colorname: ?Default\n"), 0) << saved.substr(0, 60);
  const size_t border = saved.find("\nbordersize: "), fonts = saved.find("\nfontsize: "),
               splash = saved.find("\nsplash: "), custom = saved.find("\n?custom0: ");
  EXPECT_LT(border, fonts);
  EXPECT_LT(fonts, splash);
  EXPECT_LT(splash, custom);
  // Loading the saved file again gives the same bytes.
  EXPECT_TRUE(gui__loadsyssettings());
  ASSERT_TRUE(gui__savesyssettings());
  EXPECT_EQ(readsettingsfile("sys-settings.ini"), saved);
}

TEST_F(Settings, NormalisationTable) {
  writesettingsfile("sys-settings.ini",
                    "fontsize: 200\nstartstyle: abc\nround: yes\nmididevice: -5\nnosuchkey: 1\nleft: 40x\n"
                    "width: 800\ncolorname: ?custom12\nsysback.stone: 1,2\nwinemode: 0\n");
  EXPECT_TRUE(gui__loadsyssettings());
  EXPECT_EQ(store()->gettext("fontsize"), "72");
  EXPECT_EQ(store()->gettext("startstyle"), "0");
  EXPECT_EQ(store()->gettext("round"), "yes");
  EXPECT_EQ(store()->gettext("mididevice"), "-2");
  EXPECT_FALSE(store()->exists("nosuchkey"));
  EXPECT_EQ(store()->gettext("left"), "40");
  EXPECT_EQ(store()->gettext("width"), "800");
  EXPECT_FALSE(store()->exists("top"));
  EXPECT_EQ(store()->gettext("colorname"), "?Default");
  // A background text with no value field holds the style's defaults again.
  EXPECT_EQ(store()->gettext("sysback.stone"),
            "strength:55;colorise:-100;speed:20;hstep:1;vstep:1;fstep:0;hwobble:0;vwobble:0;fwobble:0;");
  EXPECT_EQ(store()->gettext("fontfeather"), "1");
  // The default scheme's full text fills a missing slot.
  std::string def;
  color__setschemevalue("", -1, 0, def);
  EXPECT_EQ(store()->gettext("?custom3"), def);
  // A normalised store is left as it is.
  EXPECT_FALSE(gui__normalisesyssettings(store()));
  EXPECT_FALSE(gui__normalisesyssettings(nullptr));

  gui__applysettings();
  EXPECT_EQ(gui__syssetting("round"), "0");  // "yes" reads as false
  EXPECT_FALSE(gui__syssettingbool("round"));
  EXPECT_EQ(gui__syssetting("fontsize"), "72");
}

TEST_F(Settings, RestoringDefaultsKeepsTheCustomSchemes) {
  gui__loadsyssettings();
  store()->put("?custom5", "col2054001002003");
  store()->put("?paste_and_use", "col2054004005006");
  store()->put("fontsize", "20");
  gui__setsyssettingstext(nullptr);
  EXPECT_EQ(store()->gettext("fontsize"), "10");
  EXPECT_EQ(store()->gettext("?custom5").substr(0, 4), "col2");
  int32_t v = 0;
  color__schemevalue(store()->gettext("?custom5"), 54, v);
  EXPECT_EQ(v, rgb__make(1, 2, 3));
  color__schemevalue(store()->gettext("?paste_and_use"), 54, v);
  EXPECT_EQ(v, rgb__make(4, 5, 6));
  EXPECT_TRUE(settingsreplaced);
}

// Everything an apply leaves behind that the program reads, and the store, as text.
std::string appliedstate() {
  std::string out;
  for (const char* k :
       {"accessibility", "winemode", "wine", "modern", "touch", "doubleclicks", "round", "multimonitor", "softclose",
        "framemax", "ecomode", "32bit", "headcenter", "safearea", "splash", "emboss", "hint", "specialcolors",
        "safestrength", "help", "headalign", "buttonstyle", "scalemode", "fontfeather", "focusedopacity",
        "unfocusedopacity", "opacityspeed", "sparkle", "brightness", "framename", "backname", "bordersize",
        "scrollsize", "colorname", "fontnameraw", "fontnameraw2", "fontname", "fontname2", "fontsize", "fontsize2",
        "startlink", "desktoplink", "startuplink", "ontop", "retainpos", "help.bw", "help.show", "help.max",
        "startstyle"})
    out += std::string(k) + "=" + gui__syssetting(k) + "\n";
  for (int32_t v : {gui__framesizeapplied(), gui__scrollsizeapplied(), gui__lineheight(), gui__headerheight(),
                    gui__normalfontsize(), gui__entryfontsize(), standardset.backgroundcolor, titleset.framecolor,
                    standardset.normalheight, framebestsize})
    out += std::to_string(v) + "\n";
  tstr8* t = gui__sysstore()->astext();
  out += "store:\n" + str__text(t);
  obj__freeandnil(t);
  return out;
}

// A normalised copy of the store: what the next apply reads.
std::string normalisedcopy() {
  tvars8* copy = vars__new(0);
  tstr8* text = gui__sysstore()->astext();
  copy->fromtext(text);
  gui__normalisesyssettings(copy);
  tstr8* t = copy->astext();
  std::string out = str__text(t);
  obj__freeandnil(t);
  obj__freeandnil(copy);
  return out;
}

// A store the normalisation made is made again to the byte by a second normalisation: the start
// takes such a store as it is.
TEST_F(Settings, NormalisingTwiceChangesNoByte) {
  const char* files[] = {"",
                         "splash: 0\n",
                         "fontsize: 200\nstartstyle: abc\nround: yes\nmididevice: -5\nnosuchkey: 1\nleft: 40x\n"
                         "width: 800\ncolorname: ?custom12\nsysback.stone: strength:30;\nwinemode: 0\n",
                         "fontname: \nfontname2: \n?custom4: col2054001002003\n?custom5: rubbish\ntop: -3\n"};
  gui__setnormalisereuse(false);
  for (const char* f : files) {
    writesettingsfile("sys-settings.ini", f);
    gui__loadsyssettings();
    const std::string once = store()->core->text();
    EXPECT_FALSE(gui__normalisesyssettings(store())) << f;
    EXPECT_EQ(store()->core->text(), once) << f;
  }
}

// The start normalises the loaded store and then the copy each apply takes of it; reusing the
// first normalisation must leave every applied value and the store as the whole work would, and
// must not be taken once the store or what the normalisation reads beside it has changed.
TEST_F(Settings, ReusedNormalisationAppliesWhatTheWholeWorkWould) {
  // The folder's name is a mapped "C:\..." path, made through the layer: nothing by that literal
  // name may appear in the working folder (one an earlier run left there goes first).
  const std::string schemes = gui__folder("schemes");
  std::filesystem::remove_all(schemes);
  ASSERT_TRUE(io__makepath(schemes));
  EXPECT_FALSE(std::filesystem::exists(schemes));
  std::string mine;
  color__setschemevalue("", 54, rgb__make(10, 20, 30), mine);
  struct row {
    const char* name;
    const char* file;
    std::function<void()> between;  // runs between the first and the second apply
    const char* key;                // an applied value the change must reach, with its value
    const char* value;
  };
  const auto writescheme = [&] {
    std::string err;
    tstr8* b = str__newtext(mine);
    EXPECT_TRUE(io__writefile(schemes + "mine.ycs", b, err)) << err;
    obj__freeandnil(b);
  };
  const row rows[] = {
      {"nothing changes", "splash: 0\nfontsize: 14\n", [] {}, "fontsize", "14"},
      {"a stored value changes", "splash: 0\n", [&] { store()->put("fontsize", "30"); }, "fontsize", "30"},
      {"a stored value goes out of range", "fontsize: 12\n", [&] { store()->put("fontsize", "300"); }, "fontsize",
       "72"},
      {"the scheme's file is removed", "colorname: mine\n", [&] { io__deletefile(schemes + "mine.ycs"); },
       "colorname", "?Default"},
      {"a background value changes", "",
       [] {
         int32_t stone = 0, strength = 0;
         ASSERT_TRUE(back__findstyle("stone", stone));
         ASSERT_TRUE(back__valuetype("strength", strength));
         back__setvalue(strength, stone, 31, true);
       },
       "colorname", "?Default"},
  };
  for (const row& r : rows) {
    std::string states[2], copies[2];
    for (int reuse = 0; reuse < 2; ++reuse) {
      gui__settingstestreset();
      gui__resetseams();
      back__testreset();
      back__buildstyles();
      app__hooktable t = app__gethooks();
      gui__installsettings(t);
      gui__setnormalisereuse(reuse == 1);
      writescheme();
      writesettingsfile("sys-settings.ini", r.file);
      gui__loadsyssettings();
      gui__applysettings();
      r.between();
      gui__applysettings();
      EXPECT_EQ(gui__syssetting(r.key), r.value) << r.name << (reuse ? " (reused)" : "");
      states[reuse] = appliedstate();
      copies[reuse] = normalisedcopy();
    }
    EXPECT_EQ(states[1], states[0]) << r.name;
    EXPECT_EQ(copies[1], copies[0]) << r.name;
  }
  // The background value reaches the normalised copy.
  EXPECT_NE(normalisedcopy().find("\nsysback.Stone: strength:31;"), std::string::npos);
}

int g_nestedcount = -1;
void nestedapply() {
  const int before = applycount;
  gui__applysettings();  // returns at once
  g_nestedcount = applycount - before;
  EXPECT_TRUE(applyrunning);
}

TEST_F(Settings, ApplyFillsTheLooksAndGuardsAgainstReentry) {
  gui__loadsyssettings();
  store()->put("colorname", "?White");
  store()->put("bordersize", "12");
  gui__applyhooks.refreshcursor = nestedapply;
  const int before = applycount, reloads = reloadapplycount;
  gui__applysettings();
  EXPECT_EQ(g_nestedcount, 0);
  EXPECT_EQ(applycount, before + 1);
  EXPECT_EQ(reloadapplycount, reloads + 1);  // the load replaced the settings
  EXPECT_FALSE(applyrunning);
  gui__applysettings();
  EXPECT_EQ(reloadapplycount, reloads + 1);

  EXPECT_EQ(standardset.backgroundcolor, rgb__make(255, 255, 255));
  EXPECT_EQ(standardset.back, rgb__make(255, 255, 255));
  EXPECT_EQ(titleset.framecolor, rgb__make(210, 210, 210));
  EXPECT_EQ(gui__appearance().colors(true).back, rgb__make(255, 255, 255));
  EXPECT_GT(standardset.normalheight, 0);
  EXPECT_EQ(standardset.normalsize,
            gui__fontsizes(10, 12, gui__percentfactor(), gui__scale(), gui__intscale()).normal);
  EXPECT_EQ(gui__lineheight(), std::max(standardset.normalheight, standardset.boldheight));
  EXPECT_EQ(gui__headerheight(), gui__headerheightof(gui__lineheight()));
  EXPECT_EQ(gui__settings().framesize(), gui__scaledmin(1, 12));
  EXPECT_EQ(gui__syssetting("bordersize"), "12");
  EXPECT_EQ(gui__syssetting("framename"), "default");
  EXPECT_EQ(framebestsize, 5);  // "default" is no style: the information chain's "narrow"
  EXPECT_EQ(gui__syssetting("lockposition"), "0");
  EXPECT_EQ(gui__syssetting("mididevice"), "");
  EXPECT_EQ(gui__syssetting("no such key"), "");
  EXPECT_EQ(gui__syssetting("FontName"), "Arial");
  // The store itself is not changed by an apply.
  EXPECT_EQ(store()->gettext("bordersize"), "12");

  // Plain look: the information chain's sizes and the neutral colours.
  plainlevel = 1;
  gui__applysettings();
  EXPECT_EQ(gui__settings().framesize(), gui__scaledmin(1, 7));
  EXPECT_EQ(standardset.backgroundcolor, rgb__make(15, 15, 15));
  plainlevel = 0;
}

TEST_F(Settings, TheApplyHandsScaleFeatherAndFontNamesToTheDrawingEngine) {
  gui__loadsyssettings();
  mon__scan();  // the fixture's 1920 x 1080 monitor at 96 DPI
  store()->put("scalemode", "7");  // 200 %
  store()->put("fontfeather", "3");
  store()->put("fontname", "DejaVu Sans");
  store()->put("fontname2", "*");
  store()->put("fontname2.c", "Liberation Mono");
  // The scale comes from the applied scale mode: the apply after the one that took it in.
  gui__applysettings();
  gui__applysettings();
  EXPECT_DOUBLE_EQ(gui__scale(), 2.0);
  EXPECT_DOUBLE_EQ(fd__uiscale(), 2.0);
  EXPECT_EQ(fd__feather(), 3);
  std::string name;
  fd__resolvefont("$fontname", name);
  EXPECT_EQ(name, "DejaVu Sans");
  fd__resolvefont("$FONTNAME2", name);
  EXPECT_EQ(name, "Liberation Mono");
  // The getter gives the effective names, the raw ones under their own keys, and the applied
  // "realtimehelp" only as "help".
  EXPECT_EQ(gui__syssetting("fontname2"), "Liberation Mono");
  EXPECT_EQ(gui__syssetting("fontnameraw2"), "*");
  EXPECT_EQ(gui__syssetting("fontnameraw"), "DejaVu Sans");
  EXPECT_EQ(gui__syssetting("fontname2.c"), "");
  EXPECT_EQ(gui__syssetting("help"), store()->getbool("realtimehelp") ? "1" : "0");
  EXPECT_EQ(gui__syssetting("realtimehelp"), "");
  // A later change reaches the engine with the next apply.
  store()->put("scalemode", "3");
  store()->put("fontfeather", "0");
  gui__applysettings();
  gui__applysettings();
  EXPECT_DOUBLE_EQ(fd__uiscale(), 1.0);
  EXPECT_EQ(fd__feather(), 0);
}

// The numbers paints read on every frame follow each way a value changes, asked again in the
// same spelling after every change (the answers are kept while the values stay).
TEST_F(Settings, NumbersFollowEveryChangeOfTheValues) {
  gui__loadsyssettings();
  store()->put("brightness", "100");
  gui__applysettings();
  const struct {
    const char* change;
    std::function<void()> make;
    const char* key;
    int32_t expected;
  } rows[] = {
      {"first read", [] {}, "brightness", 100},
      {"an apply of the store", [this] { store()->put("brightness", "80"); gui__applysettings(); }, "brightness", 80},
      {"one applied value", [] { gui__setappliedsetting("Brightness", "90"); }, "brightness", 90},
      {"another spelling", [] {}, "BRIGHTNESS", 90},
      {"a value no number", [] { gui__setappliedsetting("brightness", "bright"); }, "brightness", 0},
      {"a number again", [] { gui__setappliedsetting("brightness", "85"); }, "brightness", 85},
      {"a getter of its own", [] { gui__setmapsettings({{"brightness", "70"}}); }, "brightness", 70},
      {"its value changed unannounced", [] { gui__testsettings()["brightness"] = "75"; }, "brightness", 75},
      {"the settings getter again", [] {
         app__hooktable t = app__gethooks();
         gui__installsettings(t);
       }, "brightness", 85},
      {"a reset before any apply", [] { gui__settingstestreset(); }, "brightness", 0},
  };
  for (const auto& r : rows) {
    r.make();
    EXPECT_EQ(gui__syssettingint(r.key), r.expected) << r.change;
    EXPECT_EQ(gui__syssettingint(r.key), r.expected) << r.change << ", asked again";
  }
}

std::vector<std::string> g_steps;
int32_t g_appliesbefore = 0;

TEST_F(Settings, ApplyStepsRunInTheirOrder) {
  gui__loadsyssettings();
  store()->put("mididevice", "3");
  store()->put("help.show", "1");
  store()->put("bordersize", "9");
  g_steps.clear();
  g_appliesbefore = applycount;
  // Each later step sees what the earlier ones set, and none sees the count of step 29 raised.
  gui__soundhooks.hasmidiengine = [] { return true; };
  gui__soundhooks.mididevice = [] { return 0; };
  gui__soundhooks.setmididevice = [](int32_t d) {
    g_steps.push_back("midi " + std::to_string(d));
    EXPECT_GT(gui__standardheights().itemheight, 0);         // 22: the heights
    EXPECT_EQ(gui__framesizeapplied(), gui__scaledmin(1, 9));  // 13: the frame size
    EXPECT_GT(standardset.normalheight, 0);                   // 9 and 15: fonts into the sets
    EXPECT_EQ(applycount, g_appliesbefore);
  };
  gui__applyhooks.showhelppanel = [](bool on) {
    g_steps.push_back(on ? "help on" : "help off");
    EXPECT_EQ(gui__syssetting("help.show"), "1");  // 21: applied before the panel is told
    EXPECT_EQ(applycount, g_appliesbefore);
  };
  gui__applyhooks.refreshcursor = [] {
    g_steps.push_back("cursor");
    EXPECT_EQ(applycount, g_appliesbefore);
  };
  gui__applysettings();
  EXPECT_EQ(g_steps, (std::vector<std::string>{"midi 3", "help on", "cursor"}));
  EXPECT_EQ(applycount, g_appliesbefore + 1);
  // The device is told only when the applied value changes.
  g_steps.clear();
  g_appliesbefore = applycount;
  gui__applysettings();
  EXPECT_EQ(g_steps, (std::vector<std::string>{"help on", "cursor"}));
}

struct savingapp : tbasicapp {
  int32_t saves = 0;
  void savesettings() override {
    ++saves;
    gui__prgstore()->put("saved.by", "app");
    gui__saveprgsettings();
  }
};

TEST_F(Settings, SavingAllSettingsAsksTheApplicationFirst) {
  gui__loadsyssettings();
  gui__loadprgsettings();
  gui__prgstore()->put("player.volume", "40");
  store()->put("fontsize", "13");
  gui__saveallsettings();  // no application: the program store itself
  EXPECT_NE(readsettingsfile("prg-settings.ini").find("player.volume: 40"), std::string::npos);
  EXPECT_NE(readsettingsfile("sys-settings.ini").find("fontsize: 13"), std::string::npos);
  auto* app = new savingapp();
  gui__setapp(app);
  store()->put("fontsize", "14");
  gui__saveallsettings();
  EXPECT_EQ(app->saves, 1);
  EXPECT_NE(readsettingsfile("prg-settings.ini").find("saved.by: app"), std::string::npos);
  EXPECT_NE(readsettingsfile("sys-settings.ini").find("fontsize: 14"), std::string::npos);
  gui__setapp(nullptr);
  delete app;
}

int g_asked = 0;
bool g_answer = false;
bool ask(tbasicsystem*, const std::string& q, const std::string& title) {
  ++g_asked;
  EXPECT_EQ(q, "Close app?");
  EXPECT_EQ(title, "Close App");
  return g_answer;
}
bool askthrows(tbasicsystem*, const std::string&, const std::string&) { throw 1; }

TEST_F(Settings, CloseRequestStaysPossibleAfterADeclineOrFailure) {
  g_asked = 0;
  tbasicsystem* sys = obj__make<tbasicsystem>(300, 200);
  appquitrequest = false;
  gui__closeapp(nullptr);
  EXPECT_FALSE(closeinprogress);
  gui__applyhooks.confirmclose = ask;
  g_answer = false;
  gui__closeapp(sys);
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(closeinprogress);
  EXPECT_FALSE(appquitrequest);
  gui__applyhooks.confirmclose = askthrows;
  gui__closeapp(sys);
  EXPECT_FALSE(closeinprogress);
  gui__applyhooks.confirmclose = ask;
  g_answer = true;
  gui__closeapp(sys);
  EXPECT_EQ(g_asked, 2);
  EXPECT_TRUE(closeinprogress);
  EXPECT_TRUE(appquitrequest);
  gui__closeapp(sys);  // already closing: not asked again
  EXPECT_EQ(g_asked, 2);
  appquitrequest = false;
  obj__freeandnil(sys);
}

}  // namespace
