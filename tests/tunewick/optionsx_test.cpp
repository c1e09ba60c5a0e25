// Runs alone: the program starts twice and is driven in real time; every scheme and font step
// repaints the whole window, and beside other tests under a sanitizer the steps stretch to minutes.
//
// The built player under a private X server, driven by xdotool as a user drives it: the header's
// Options button opens the Options window, a dark colour scheme is picked from the colour page's
// list and a larger font size on the font page, and OK closes the window. The window turns dark and
// its text grows; both stay after the program is ended and started again, and the settings file
// holds them. Last, the app menu's snapshot item puts a picture of the window on the clipboard,
// where another program (xclip) reads it as PNG. Screenshots of each step go to testdata/player in
// the build tree.
//
// Click points come from the same windows laid out in this process (tunewick/playerlayout.h). The
// scheme list and the size choice only take a click anywhere inside them, for the keyboard focus:
// the keys then pick the entry, so a point a few pixels off cannot pick a neighbour. The app menu's
// item is reached by the keys as well.
#include <cstring>

#include "support/xvfb.h"
#include "tunewick/playerlayout.h"
#include "wendctl/options.h"
#include "wendgui/menudata.h"
#include "wendgui/syssettings.h"

namespace {

const char* const lightscheme = "?Light and Grey";
const char* const darkscheme = "?Black and Orange";
const char* const largersize = "14";

// Where the clicks go (window-client pixels) and how many key steps reach each entry.
struct tplaces {
  tpoint options{-1, -1}, appmenu{-1, -1};     // the header's Options and app-menu buttons
  tpoint schemes{-1, -1}, fontpage{-1, -1};     // a row of the scheme list, the Font page's button
  tpoint sizes{-1, -1}, ok{-1, -1};             // the font-size choice, OK (at the larger size)
  int32_t schemesteps = -1, sizesteps = -1;     // Down from the list's top, Right from the first size
  int32_t snapshotsteps = -1;                   // Down from the app menu's top
};

// Runs the steps on successive beats of the Options window's modal loop, then closes it with OK.
struct tbeats : tobjectex {
  tnotifyevent apptick;
  std::vector<std::function<void(tbasicscroll*)>> steps;
  size_t at = 0;
  std::function<void()> advance;
  void tick(tobjectex* sender) {
    tbasiccontrol* w = nullptr;
    auto* s = dynamic_cast<tbasicsystem*>(sender);
    if (s && s->topmodal(w) && w) {
      auto* window = dynamic_cast<tbasicscroll*>(w);
      if (at < steps.size()) {
        steps[at++](window);
      } else if (window && window->bottomtoolbar_) {
        tbasictoolbar* b = window->bottomtoolbar_;
        b->clickitem(b->findcode("dlg:"));
      }
    }
    if (apptick) apptick(sender);
    advance();
  }
};

class OptionsX : public PlayerLayoutTest {
 protected:
  static tpoint middle(const tarea& a) { return tpoint{(a.left + a.right) / 2, (a.top + a.bottom) / 2}; }
  static tpoint itemat(tbasictoolbar* b, const char* code) {
    const int32_t i = b ? b->findcode(code) : -1;
    return i >= 0 && b->items[i].laidout ? buttonat(b, code) : tpoint{-1, -1};
  }
  void setscheme(const std::string& scheme, int32_t size) {
    tvars8* store = gui__sysstore();
    store->settext("colorname", scheme);
    store->setint("fontsize", size);
    gui__applysettings();
  }
  static tbasicsel* choiceof(tbasicsystem* s, const std::string& writes) {
    for (int32_t i = 0; i < s->controlcount; ++i)
      if (auto* c = dynamic_cast<tbasicsel*>(s->control(i)); c && c->valuename == writes && c->visible) return c;
    return nullptr;
  }

  // The player as it starts (light scheme, size 10): the header, then the Options window's pages
  // as its first opening shows them, and its OK once the larger size is chosen.
  void measurestart(tplaces& p) {
    ctl__optionstestreset();
    setscheme(lightscheme, 10);
    tapp* app = layoutplayer();
    tbasicsystem* s = app->system;
    auto* main = dynamic_cast<tbasicscroll*>(s->mainwindow());
    ASSERT_NE(main, nullptr);
    p.options = itemat(main->toolbar_, "sys:options");
    tbeats beats;
    beats.apptick = s->tickhook;
    beats.advance = [this] { advance(100); };
    s->tickhook = tnotifyevent::bind<&tbeats::tick>(&beats);
    beats.steps = {
        [&](tbasicscroll*) {},
        [&](tbasicscroll* w) {
          auto* list = dynamic_cast<tbasicmenu*>(ctl__optionsof(s).colorlist);
          ASSERT_NE(list, nullptr);
          ASSERT_TRUE(list->findkey(darkscheme, p.schemesteps));
          // The middle of the list's fourth drawn row.
          ASSERT_GT(list->rowtablecount, 4);
          const int32_t top = list->rowtable[3 * 3 + 1], bottom = list->rowtable[3 * 3 + 2];
          p.schemes = tpoint{list->area.left + (list->area.right - list->area.left) / 3, list->area.top + (top + bottom) / 2};
          p.fontpage = itemat(w->toolbar_, "page:font");
          w->toolbar_->showpage("font");
        },
        [&](tbasicscroll*) {},
        [&](tbasicscroll*) {
          tbasicsel* sizes = choiceof(s, "fontsize");
          ASSERT_NE(sizes, nullptr);
          // The middle row of cells: a click a row too high or too low still lands on the choice.
          p.sizes = middle(sizes->area);
          for (int32_t i = 0; i < ctl__cellcount; ++i)
            if (sizes->itemname(i) == largersize) p.sizesteps = i;
          sizes->setitemindex(p.sizesteps);
          sizes->runtimer();
        },
        [&](tbasicscroll*) {},
        [&](tbasicscroll*) {},
        [&](tbasicscroll* w) {
          EXPECT_EQ(gui__sysstore()->getint("fontsize"), 14);
          p.ok = itemat(w->bottomtoolbar_, "dlg:");
        },
    };
    s->showoptions();
    s->tickhook = beats.apptick;
    freeplayer(app);
  }

  // The player after the change (dark scheme, the larger size): the header's app-menu button and
  // the place of the snapshot item in its menu.
  void measureafter(tplaces& p) {
    setscheme(darkscheme, 14);
    tapp* app = layoutplayer();
    tbasicsystem* s = app->system;
    auto* main = dynamic_cast<tbasicscroll*>(s->mainwindow());
    ASSERT_NE(main, nullptr);
    p.appmenu = itemat(main->toolbar_, "winhead.m");
    tstr8* b = str__new();
    s->buildappmenu(b, true);
    for (int32_t i = 0; i < gui__menucount(b); ++i) {
      tmenuitem it;
      if (gui__menureaditem(b, i, it) && it.code == "snapshot.program") p.snapshotsteps = i;
    }
    obj__freeandnil(b);
    freeplayer(app);
  }
};

// ---- the screen ------------------------------------------------------------------------------------------

std::string sh(const std::string& cmd) { return tw__capture(cmd + " 2>/dev/null"); }

// The root window as RGB bytes, 1920 x 1080.
struct tscreen {
  std::string rgb;
  bool ok() const { return rgb.size() >= (size_t)1920 * 1080 * 3; }
  uint32_t at(int32_t x, int32_t y) const {
    const size_t o = ((size_t)y * 1920 + x) * 3;
    return (uint32_t)(uint8_t)rgb[o] << 16 | (uint32_t)(uint8_t)rgb[o + 1] << 8 | (uint8_t)rgb[o + 2];
  }
};

double luma(uint32_t c) { return 0.299 * (c >> 16 & 255) + 0.587 * (c >> 8 & 255) + 0.114 * (c & 255); }

// The window on the screen: its place, and pixel facts about its look.
struct twindow {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool inside(int32_t px, int32_t py) const { return px >= 0 && py >= 0 && px < w && py < h; }
  // The mean luminance of the whole window (0 black .. 255 white).
  double meanluma(const tscreen& s) const {
    double sum = 0;
    int64_t n = 0;
    for (int32_t py = 0; py < h; py += 3)
      for (int32_t px = 0; px < w; px += 3, ++n) sum += luma(s.at(x + px, y + py));
    return n ? sum / (double)n : 0;
  }
  // The height of the header's title ("Tunewick", between the icon and the first button): the
  // rows of the header's top band that hold pixels far from that row's own colour.
  int32_t titleheight(const tscreen& s, int32_t from, int32_t to) const {
    int32_t first = -1, last = -1;
    for (int32_t py = 4; py < 47; ++py) {
      std::vector<double> row;
      for (int32_t px = from; px < to; ++px) row.push_back(luma(s.at(x + px, y + py)));
      std::vector<double> sorted = row;
      std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
      const double base = sorted[sorted.size() / 2];
      int32_t ink = 0;
      for (double l : row) ink += std::abs(l - base) > 60;
      if (ink >= 2) {
        if (first < 0) first = py;
        last = py;
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }
  // The share of the window's pixels (sampled) that differ between two screens.
  double differs(const tscreen& a, const tscreen& b) const {
    if (!a.ok() || !b.ok()) return 1;
    int64_t n = 0, all = 0;
    for (int32_t py = 0; py < h; py += 2)
      for (int32_t px = 0; px < w; px += 2, ++all) n += a.at(x + px, y + py) != b.at(x + px, y + py);
    return all ? (double)n / (double)all : 1;
  }
};

// The PNG's width and height from its header; false for anything that is not a PNG.
bool pngsize(const std::string& png, uint32_t& w, uint32_t& h) {
  static const char sig[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || png.compare(0, 8, std::string(sig, 8)) != 0 || png.compare(12, 4, "IHDR") != 0) return false;
  auto be = [&](size_t o) {
    return (uint32_t)(uint8_t)png[o] << 24 | (uint32_t)(uint8_t)png[o + 1] << 16 | (uint32_t)(uint8_t)png[o + 2] << 8 |
           (uint8_t)png[o + 3];
  };
  w = be(16);
  h = be(20);
  return true;
}

// The real program on the X server, as the tests drive it: its window found and at rest, clicks
// and keys by xdotool, screens and screenshots by ImageMagick.
struct tdriver {
  tw__playerrun& run;
  fs::path shots = fs::path(tw__builddir()) / "testdata" / "player";
  twindow win;
  std::string id;
  explicit tdriver(tw__playerrun& r) : run(r) { fs::create_directories(shots); }

  // The player's settings as both tests start it: the playlist page, the light scheme at size 10,
  // no splash and no hints. The system settings file.
  fs::path lightsettings() const {
    run.writesettings("autoplay: 0\nshow.list: 1\nlist.showlinks: 1\n");
    const fs::path sysfile = run.settings() / "sys-settings.ini";
    tw__writeall(sysfile.string(), std::string("splash: 0\nhint: 0\ncolorname: ") + lightscheme + "\nfontsize: 10\n");
    return sysfile;
  }

  tscreen screen() const {
    const fs::path raw = run.dir / "screen.rgb";
    sh("import -window root -depth 8 rgb:" + raw.string());
    return tscreen{tw__readall(raw.string())};
  }
  void shot(const std::string& name) const {
    sh("import -window root " + (shots / ("optionsx-" + name + ".png")).string());
  }
  // Starts the program and waits for its window and its first save.
  void startplayer() {
    EXPECT_TRUE(run.start("x11"));
    id.clear();
    EXPECT_TRUE(tw__waitfor([&] { return !(id = sh("xdotool search --name '^Tunewick$'")).empty(); }, 120000))
        << "running: " << run.running() << "\n" << tw__readall(run.output().string())
        << sh("ps -o pid,stat,etime,wchan:20,cmd -p " + std::to_string(run.pid));
    id = id.substr(0, id.find('\n'));
    const std::string geo = sh("xdotool getwindowgeometry --shell " + id);
    const auto field = [&](const char* k) {
      const size_t p = geo.find(std::string(k) + "=");
      return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
    };
    win = twindow{field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
    EXPECT_GT(win.w, 600) << geo;
    EXPECT_GT(win.h, 400) << geo;
    EXPECT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
  }
  // Waits until the window differs from `from` and then holds still over three looks in a row (and
  // shows what `also` asks); the screen then. Still allows the Options window's OK countdown to tick.
  tscreen settled(const tscreen& from, const std::function<bool(const tscreen&)>& also = nullptr) const {
    tscreen last = from, now;
    int32_t still = 0;
    bool moved = false;
    const bool rest = tw__waitfor(
        [&] {
          now = screen();
          moved = moved || win.differs(now, from) > 0.005;
          still = moved && win.differs(now, last) < 0.001 && (!also || also(now)) ? still + 1 : 0;
          last = now;
          return still >= 3;
        },
        120000);
    EXPECT_TRUE(rest) << (moved ? "the window never came to rest" : "the window did not change");
    return now;
  }
  void click(tpoint p) const {
    sh("xdotool mousemove --sync " + std::to_string(win.x + p.x) + " " + std::to_string(win.y + p.y) + " click 1");
  }
  static void keys(const std::string& first, const std::string& step, int32_t n) {
    std::string k = first;
    for (int32_t i = 0; i < n; ++i) k += " " + step;
    sh("xdotool key --delay 150 " + k);
  }
  // The window painted: its header row is no longer black.
  bool painted() const {
    return tw__waitfor(
        [&] {
          const tscreen s = screen();
          int32_t lit = 0;
          for (int32_t x = 0; s.ok() && x < win.w; x += 10) lit += s.at(win.x + x, win.y + 20) != 0;
          return lit > 20;
        },
        120000);
  }
  // The pointer rests off the window, so that no hover look or hint is taken for a change.
  static void aside() { sh("xdotool mousemove 5 5"); }
};

TEST_F(OptionsX, ADarkSchemeAndALargerFontChosenInOptionsStayAfterARestart) {
  tplaces at;
  measurestart(at);
  if (HasFatalFailure()) return;
  measureafter(at);
  if (HasFatalFailure()) return;
  for (tpoint p : {at.options, at.appmenu, at.schemes, at.fontpage, at.sizes, at.ok}) ASSERT_GE(p.x, 0);
  ASSERT_GE(at.schemesteps, 1);
  ASSERT_GE(at.sizesteps, 1);
  ASSERT_GE(at.snapshotsteps, 1);

  if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null && command -v xclip >/dev/null"))
    GTEST_SKIP() << "xdotool, ImageMagick and xclip are needed (scripts/install-deps.sh)";
  ASSERT_TRUE(tw__startxvfb("1920x1080x24")) << "no X server";
  tw__playerrun run("options_x");
  tdriver d(run);
  const fs::path sysfile = d.lightsettings();
  twindow& win = d.win;
  const auto shot = [&](const std::string& name) { d.shot(name); };
  const auto startplayer = [&] { d.startplayer(); };
  const auto settled = [&](const tscreen& from, const std::function<bool(const tscreen&)>& also = nullptr) {
    return d.settled(from, also);
  };
  const auto click = [&](tpoint p) { d.click(p); };
  const auto keys = &tdriver::keys;
  const auto painted = [&] { return d.painted(); };

  startplayer();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(painted());
  const auto aside = &tdriver::aside;
  aside();
  tscreen s = settled(tscreen{});
  const tscreen start = s;
  shot("1-start");
  // The header's title: between the icon and the first button.
  const int32_t titlefrom = 45, titleto = 140;
  const double lightluma = win.meanluma(start);
  const int32_t smalltitle = win.titleheight(start, titlefrom, titleto);

  // Options from the header: the colour page comes up.
  click(at.options);
  aside();
  s = settled(s);
  shot("2-options");
  // A row of the scheme list clicked gives it the keys; the dark scheme is that many rows down.
  click(at.schemes);
  keys("Home", "Down", at.schemesteps);
  aside();
  s = settled(s);
  shot("3-dark");
  // The font page; a click on the sizes gives them the keys.
  click(at.fontpage);
  aside();
  s = settled(s);
  click(at.sizes);
  keys("Home", "Right", at.sizesteps);
  aside();
  // OK moves as the window grows: it is clicked once the header's title shows the larger size.
  s = settled(s, [&](const tscreen& now) { return win.titleheight(now, titlefrom, titleto) * 10 >= smalltitle * 13; });
  shot("4-larger");
  click(at.ok);
  // Closing the window stores the settings.
  ASSERT_TRUE(tw__waitfor(
      [&] {
        const std::string t = tw__readall(sysfile.string());
        return t.find(std::string("colorname: ") + darkscheme) != std::string::npos &&
               t.find("fontsize: 14") != std::string::npos;
      },
      60000))
      << tw__readall(sysfile.string());
  s = settled(s);
  shot("5-closed");
  const double darkluma = win.meanluma(s);
  const int32_t largetitle = win.titleheight(s, titlefrom, titleto);
  EXPECT_LT(darkluma, lightluma / 2) << "light " << lightluma << ", dark " << darkluma;
  EXPECT_LT(darkluma, 60.0);
  EXPECT_GE(largetitle * 10, smalltitle * 12) << "title " << smalltitle << " px, then " << largetitle << " px";

  // Ended and started again with the same folder: still dark, still large.
  EXPECT_EQ(run.stop(), 0);
  startplayer();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(painted());
  aside();
  s = settled(start);
  const tscreen restarted = s;
  shot("6-restarted");
  EXPECT_LT(std::abs(win.meanluma(s) - darkluma), 12.0) << "dark " << darkluma << ", restarted " << win.meanluma(s);
  EXPECT_EQ(win.titleheight(s, titlefrom, titleto), largetitle);
  const std::string saved = tw__readall(sysfile.string());
  EXPECT_NE(saved.find(std::string("colorname: ") + darkscheme), std::string::npos) << saved;
  EXPECT_NE(saved.find("fontsize: 14"), std::string::npos) << saved;

  // The app menu's snapshot: the window's picture on the clipboard, as PNG to another program.
  click(at.appmenu);
  s = settled(s);
  shot("7-appmenu");
  keys("Home", "Down", at.snapshotsteps);
  sh("xdotool key Return");
  std::string png;
  uint32_t pw = 0, ph = 0;
  ASSERT_TRUE(tw__waitfor(
      [&] {
        png = sh("xclip -o -selection clipboard -t image/png");
        return pngsize(png, pw, ph);
      },
      60000))
      << "no PNG on the clipboard";
  const fs::path& shots = d.shots;
  tw__writeall((shots / "optionsx-8-snapshot.png").string(), png);
  shot("8-snapshot-notice");
  EXPECT_EQ((int32_t)pw, win.w);
  EXPECT_EQ((int32_t)ph, win.h);
  const std::string identified = sh("identify -format '%m %w %h' '" + (shots / "optionsx-8-snapshot.png").string() + "'");
  EXPECT_EQ(identified, "PNG " + std::to_string(win.w) + " " + std::to_string(win.h));
  // The picture is the window as it was on the screen (the menu gone; at most a hover look differs).
  const fs::path snapraw = run.dir / "snapshot.rgb";
  sh("convert '" + (shots / "optionsx-8-snapshot.png").string() + "' -depth 8 rgb:" + snapraw.string());
  const std::string pixels = tw__readall(snapraw.string());
  ASSERT_EQ(pixels.size(), (size_t)win.w * win.h * 3);
  int64_t same = 0;
  for (int32_t py = 0; py < win.h; ++py)
    for (int32_t px = 0; px < win.w; ++px)
      same += pixels.compare(((size_t)py * win.w + px) * 3, 3, restarted.rgb, ((size_t)(win.y + py) * 1920 + win.x + px) * 3,
                             3) == 0;
  EXPECT_GT(same * 100, (int64_t)win.w * win.h * 99) << same << " of " << win.w * win.h << " pixels as on the screen";
  std::printf("mean luminance %.0f, then %.0f; the title %d px high, then %d px\n", lightluma, darkluma, smalltitle,
              largetitle);
  EXPECT_EQ(run.stop(), 0);
  tw__stopxvfb();
}

// A session ending while the Options window is open (its OK counting down 300 s): SIGTERM closes
// the window as its own close does, which keeps what was chosen in it, and the program saves and
// is gone within 2 s; the dark scheme picked in the window is in the settings file.
TEST_F(OptionsX, SigtermWithOptionsOpenKeepsTheChoiceAndEndsAtOnce) {
  tplaces at;
  measurestart(at);
  if (HasFatalFailure()) return;
  ASSERT_GE(at.options.x, 0);
  ASSERT_GE(at.schemes.x, 0);
  ASSERT_GE(at.fontpage.x, 0);
  ASSERT_GE(at.schemesteps, 1);
  if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null"))
    GTEST_SKIP() << "xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  ASSERT_TRUE(tw__startxvfb("1920x1080x24")) << "no X server";
  tw__playerrun run("options_sigterm_x");
  tdriver d(run);
  const fs::path sysfile = d.lightsettings();
  d.startplayer();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(d.painted());
  tdriver::aside();
  tscreen s = d.settled(tscreen{});
  d.click(at.options);
  tdriver::aside();
  s = d.settled(s);
  d.click(at.schemes);
  tdriver::keys("Home", "Down", at.schemesteps);
  tdriver::aside();
  s = d.settled(s);
  // The signal does not queue behind the keys: the Font page, asked for after them, shows only
  // once the program has taken every key (the last scheme step may still be on its way when the
  // window first holds still).
  d.click(at.fontpage);
  tdriver::aside();
  s = d.settled(s);
  d.shot("sigterm-1-open");
  EXPECT_EQ(tw__readall(sysfile.string()).find(darkscheme), std::string::npos) << "saved before the signal";
  const uint64_t t0 = tw__steadyms();
  ::kill(run.pid, SIGTERM);
  // A sanitized build runs its stop sequence several times slower: the bound is the shipped build's.
  const uint64_t bound = tw__sanitized() ? 10000 : 2000;
  const bool gone = tw__waitfor([&] { return !run.running(); }, 30000);
  const uint64_t took = tw__steadyms() - t0;
  ASSERT_TRUE(gone) << "still running 30 s after SIGTERM";
  EXPECT_LE(took, bound) << "gone after " << took << " ms";
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  const std::string saved = tw__readall(sysfile.string());
  EXPECT_NE(saved.find(std::string("colorname: ") + darkscheme), std::string::npos) << saved;
  std::printf("gone %llu ms after SIGTERM\n", (unsigned long long)took);
  tw__stopxvfb();
}

}  // namespace
