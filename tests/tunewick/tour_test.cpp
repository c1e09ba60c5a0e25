// The user's tour in pictures: the player's own window on an X server, driven by xdotool through its
// windows, one PNG per stop (cropped to the window) in the folder TW_TOUR_OUT names. Run by
// scripts/tour.sh; without TW_TOUR_OUT the test skips, so it costs the test run nothing.
// Each stop is started from the loop's tick once the one before it has been seen, so stops that open a
// window run modally are driven from inside that window's loop. A stop whose window the program
// does not have yet is skipped with its reason printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/core/testing_files.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "wendctl/navxtest.h"
#include "wendctl/options.h"
#include "wendgui/services.h"
#include "wendgui/pickers.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"
#include "wendsnd/hooks.h"
#include "wendsnd/sound.h"
#include "wendwin/wrappers_misc.h"
#include "wendgui/guitest.h"
#include "tunewick/xplayer.h"

namespace {

uint64_t nowms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct stop {
  std::string name;
  std::function<std::string()> skip;  // a reason to skip, or empty
  std::function<void()> act;
  std::function<bool()> ready;
  std::function<void()> close;  // after the picture (may be empty)
};

// The window's picture from the X screen, cropped to the window (its rectangle holds the last
// column and row).
bool shot(tbasicsystem* sys, const std::string& out, const std::string& name) {
  tarea r;
  sys->windowrect(r);
  const std::string geo = std::to_string(r.right - r.left + 1) + "x" + std::to_string(r.bottom - r.top + 1) + "+" +
                          std::to_string(r.left) + "+" + std::to_string(r.top);
  const std::string png = out + "/" + name + ".png";
  if (std::system(("import -window root -crop " + geo + " +repage " + png).c_str()) != 0) return false;
  std::printf("stop %s: %s\n", name.c_str(), png.c_str());
  return true;
}

bool modalup(tbasicsystem* sys) {
  tbasiccontrol* w = nullptr;
  return sys->topmodal(w) && w && w->visible;
}

int tourchild(const std::string& dir) {
  const char* outenv = std::getenv("TW_TOUR_OUT");
  if (!outenv) return 2;
  const std::string out = outenv;
  plat__testsetexepath(dir + "/tunewick.exe");
  // Music made at run time: three tones with their titles, in one folder, named as a Linux
  // library names them: accents, a name in another script and a colon.
  // A short folder name, as a user's own music folder would have.
  const std::string music = "/tmp/tw-tour/Music";
  std::filesystem::remove_all("/tmp/tw-tour");
  std::filesystem::create_directories(music + "/Live Sessions");
  std::filesystem::create_directories("/tmp/tw-tour/Podcasts");
  std::vector<std::string> files;
  const char* tones[][3] = {{"Été à Zürich", "440", "Harbour Lane"},
                            {"Кино – Звезда", "550", "Harbour Lane"},
                            {"Evening: Bells", "660", "Northfield"}};
  std::string m3u;
  for (int i = 0; i < 3; ++i) {
    const std::string file = music + "/0" + std::to_string(i + 1) + " " + tones[i][0] + ".mp3";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=" + std::string(tones[i][1]) +
                            ":duration=95' -af volume=5 -ac 2 -metadata title='" + tones[i][0] + "' -metadata artist='" +
                            tones[i][2] + "' -metadata album='Tour Sampler' -b:a 128k '" + file + "'";
    if (std::system(cmd.c_str()) != 0) return 3;
    files.push_back(file);
    // The playlist as a Linux program writes it: UTF-8, the names as they are on disk.
    m3u += winpath(music) + "\\0" + std::to_string(i + 1) + " " + tones[i][0] + ".mp3\r\n";
  }
  // A cover picture for the open dialog's preview.
  if (std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=480x360:rate=1 -frames:v 1 '" + music + "/cover.png'")
                      .c_str()) != 0)
    return 3;
  // As the program boots: a windowed program with the component model ready (the audio sessions'
  // level meters live there).
  xgui__started g(900, 600);
  win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  appmode = app__modegui;
  appstarttime = time__ms64();
  gui__loadsyssettings();
  if (tvars8* store = gui__sysstore()) store->setbool("splash", false);
  gui__applysettings();
  // The program's hooks and its sound unit, so the tour plays, and its storage folder.
  tw__startasprogram();
  // The auto-saved playlist the player reads at start: the three files.
  const std::string settings = dir + "/tunewick.exe_storage/settings";
  std::filesystem::create_directories(settings);
  tw__writeall(settings + "/playlist.m3u", m3u);
  tw__writeall(settings + "/fav.txt", winpath(music) + "\\\r\n" + winpath("/tmp/tw-tour/Podcasts") + "\\\r\n");
  auto* app = tw__makeplayer(g, "autoplay: 0\nshow.list: 0\nfolder: " + winpath(music) + "\\\n");
  tbasicsystem* sys = app->system;
  auto* main = sys ? dynamic_cast<tbasicscroll*>(sys->mainwindow()) : nullptr;
  if (!sys || !main || !app->nav) return 4;
  tbasictoolbar* head = main->toolbar();
  sys->setboundsex(160, 60, 1560, 1000, true);
  if (!xgui__showandpaint(sys)) return 5;
  if (!xgui__until([&] { return app->nav->filelist_->rowtablecount > 2; })) return 6;
  if (!takefocus(sys)) return 7;

  int32_t volumebefore = 0, positionbefore = 0;
  const gui__pickerseam& pickers = gui__pickers();
  auto notavailable = [](bool has, const std::string& what) {
    return has ? std::string() : what + " is not available yet";
  };
  // The navigator dialog in one of its modes, opened on a file of the music folder.
  auto navdialog = [&](const std::string& mode, const std::string& file) {
    std::string name = file.empty() ? std::string() : winpath(file), options;
    int32_t format = 0;
    pickers.filedialog(sys, name, format, 0, mode == "open", options, "", "tour", mode, winpath(music) + "\\", "");
  };
  tbasiccontrol* promptwindow = nullptr;
  std::vector<stop> stops = {
      {"01-folder-page", nullptr,
       [&] {
         // The first track chosen on the folder page, then Play.
         int32_t first = -1;
         if (app->nav->filelist()->findvalue(io__filename(winpath(files[0])), first)) app->nav->setitemindex(first);
         clickbutton(sys, head, "play");
       },
       [&] { return app->playing && snd__position() > 3000 && app->leftlevel > 0.01f; }, nullptr},
      {"02-playlist-page", nullptr,
       [&] {
         clickbutton(sys, head, "show.list");
       },
       [&] { return app->showinglist() && app->list && app->list->count == 3 && app->playing; }, nullptr},
      {"03-seek-and-volume", nullptr,
       [&] {
         volumebefore = app->volume ? app->volume->value() : 0;
         positionbefore = snd__position();
         clickbutton(sys, head, "fastforward");
         // The volume down by the information panel's button, three steps.
         for (int i = 0; i < 3 && app->infobar; ++i) clickbutton(sys, app->infobar, "vol.dn");
       },
       [&] {
         return snd__position() > positionbefore + 5000 && app->volume && app->volume->value() != volumebefore &&
                !sys->buttondown;
       },
       nullptr},
      // The playlist's Open prompt with a name typed that is not there.
      {"04-message-window", nullptr, [&] { app->command(nullptr, "list.open"); },
       [&] {
         tbasiccontrol* w = nullptr;
         if (!sys->topmodal(w) || !w || !w->visible) return false;
         if (!promptwindow) {
           promptwindow = w;
           xdo("key --repeat 12 BackSpace");
           xdo("type --delay 30 'Road Trip'");
           xdo("key Return");
           return false;
         }
         return w != promptwindow;
       },
       [&] { xdo("key Escape"); }},
      {"05-help-panel", nullptr, [&] { xdo("key F1"); },
       [&] { return main->hashelppanel() && gui__syssettingint("help.show") != 0; }, [&] { gui__showhelppanel(false); }},
      {"06-about", nullptr, [&] { ctl__hooks().about(sys); },
       [&] { return sys->splash && sys->splash->visible && modalup(sys); }, [&] { xdo("key Escape"); }},
      {"07-open-dialog", [&] { return notavailable(pickers.filedialog != nullptr, "The file open dialog"); },
       [&] {
         std::string file = winpath(music + "/cover.png");
         int32_t format = 0;
         sys->openimage(file, format, winpath(music) + "\\");
       }, [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      {"08-save-dialog", [&] { return notavailable(pickers.filedialog != nullptr, "The save dialog"); },
       [&] {
         // As the playlist's Save As asks.
         std::string file = winpath(music + "/Tour Sampler.m3u"), options;
         sys->savefile(file, "m3u;", options, winpath(music) + "\\");
       }, [&] { return modalup(sys); },
       [&] { xdo("key Escape"); }},
      {"09-colour-picker", [&] { return notavailable(pickers.pickcolor != nullptr, "The colour picker"); },
       [&] {
         int32_t colour = 0x3a7ab4;
         std::string page = "matrix";
         pickers.pickcolor(sys, colour, false, page);
       },
       [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      {"10-favourites", [&] { return notavailable(pickers.filedialog != nullptr, "The favourites dialog"); },
       [&] { navdialog("fav", ""); }, [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      // The navigator's New Folder window with a name typed.
      {"11-new-folder", nullptr,
       [&] {
         std::string made;
         sys->newfolder(winpath(music) + "\\", made);
       },
       [&] {
         tbasiccontrol* w = nullptr;
         if (!sys->topmodal(w) || !w || !w->visible) return false;
         if (w != promptwindow) {
           promptwindow = w;
           xdo("type --delay 30 'Road Mixes'");
           return false;
         }
         return true;
       },
       [&] { xdo("key Escape"); }},
  };

  // The Options window, one stop per page, opened by the header's Options button.
  const char* pages[] = {"color", "background", "frame", "font", "settings", "stats", "snoop"};
  int32_t number = (int32_t)stops.size();
  for (auto& p : pages) {
    const std::string page = p;
    char name[64];
    std::snprintf(name, sizeof name, "%02d-options-%s", ++number, page.c_str());
    stops.push_back({name, nullptr,
                     [&, page] {
                       ctl__optionslastpage() = page;
                       clickbutton(sys, head, "sys:options");
                     },
                     [&, page] {
                       const ctl__optionsview v = ctl__optionsof(sys);
                       return modalup(sys) && v.window && v.window->currentpage == page;
                     },
                     [&] { xdo("key Escape"); }});
  }
  size_t at = 0;
  int phase = 0, rc = 0;
  bool inact = false;
  std::function<void()> pending;
  uint64_t since = nowms();
  // The player's own tick keeps running (it plays, fills the bars and the panel); the tour's
  // steps ride on it.
  const tnotifyevent apptick = sys->tickhook;
  sys->tickhook = gui__testtickhook();
  gui__testtick() = [&] {
    if (apptick) apptick(sys);
    if (at >= stops.size()) return;
    stop& s = stops[at];
    switch (phase) {
      case 0: {
        const std::string why = s.skip ? s.skip() : std::string();
        if (!why.empty()) {
          std::printf("stop %s: skipped (%s)\n", s.name.c_str(), why.c_str());
          ++at;
          return;
        }
        phase = 1;
        since = nowms();
        // The loop outside the tick carries the step out: a window it runs modally then takes the
        // next phases in its own loop.
        if (s.act) {
          inact = true;
          pending = s.act;
        }
        return;
      }
      case 1:
        if (s.ready && !s.ready()) {
          if (nowms() - since < 15000) return;
          // Pictured as it stands, and said so: the picture shows what the user would see.
          std::printf("stop %s: not in the wanted state after 15 s, pictured as it is\n", s.name.c_str());
        }
        phase = 2;
        since = nowms();
        return;
      case 2:
        // Some turns for the painting to catch up with the state.
        if (nowms() - since < 1500) return;
        if (!shot(sys, out, s.name)) rc = 11;
        if (s.close) s.close();
        phase = 3;
        since = nowms();
        return;
      default:
        if (modalup(sys) && nowms() - since > 5000) {
          // Keys went elsewhere: the window is put away as its close button would.
          tbasiccontrol* w = nullptr;
          if (sys->topmodal(w) && w) w->setvisible(false);
        }
        if ((modalup(sys) || inact) && nowms() - since < 15000) return;
        ++at;
        phase = 0;
        return;
    }
  };
  const uint64_t start = nowms();
  while (at < stops.size() && nowms() - start < 600000) {
    xgui__turn();
    if (pending) {
      std::function<void()> f;
      f.swap(pending);
      f();
      inact = false;
    }
  }
  gui__testtick() = nullptr;
  sys->tickhook = apptick;
  const bool finished = at >= stops.size();
  tw__setapp(nullptr);
  g.sys = nullptr;
  obj__freeandnil(app);
  snd__stop();
  if (!finished) return 12;
  if (rc == 0) std::printf("tour finished\n");
  return rc;
}

TEST(Tour, EveryStopPictured) {
  xgui__ifchild(tourchild);
  const char* out = std::getenv("TW_TOUR_OUT");
  if (!out) GTEST_SKIP() << "the tour runs from scripts/tour.sh (TW_TOUR_OUT names the picture folder)";
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null "
                  "&& command -v ffmpeg >/dev/null"))
    GTEST_SKIP() << "xvfb-run, xdotool, ImageMagick and ffmpeg are needed (scripts/install-deps.sh)";
  const std::string dir = tw__testdir("tour");
  const std::string text = xgui__rununderx("Tour.*", dir, "HOME=/tmp/tw-tour SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/heard.raw");
  std::printf("%s", text.c_str());
  EXPECT_NE(text.find("tour finished"), std::string::npos) << text;
}

}  // namespace
