// The user's tour in pictures: the player's own window on an X server, driven by xdotool through its
// windows, one PNG per stop (cropped to the window, or a stop's own: the icon, the whole screen) in
// the folder TW_TOUR_OUT names. Run by scripts/tour.sh; without TW_TOUR_OUT the test skips, so it
// costs the test run nothing.
// Each stop is started from the loop's tick once the one before it has been seen, so stops that open a
// window run modally are driven from inside that window's loop. A stop whose window the program
// does not have yet is skipped with its reason printed. The screen has a top panel and a task bar, as
// a desktop's window manager publishes them in _NET_WORKAREA; the window keeps to the rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/core/testing_files.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "wendctl/imgview.h"
#include "wendctl/nav.h"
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
#include "tunewick/xicon.h"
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
  // Makes the stop's picture at the path (empty: the window's own, from the screen).
  std::function<bool(const std::string&)> picture = nullptr;
};

// A record sleeve in fig2dev's figure format, 3 x 2 inches: a navy ground, a record with its
// grooves, label and hole, a gold wave, a teal bar and two lines of text.
const char* const ksleeve =
    "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n"
    "0 32 #1d3557\n0 33 #e9c46a\n0 34 #2a9d8f\n0 35 #e76f51\n0 36 #f1faee\n0 37 #4a4a4a\n"
    "2 2 0 0 32 32 60 -1 20 0.000 0 0 -1 0 0 5\n\t 0 0 3600 0 3600 2400 0 2400 0 0\n"
    "1 3 0 1 0 0 50 -1 20 0.000 1 0.0000 1200 1300 850 850 1200 1300 2050 1300\n"
    "1 3 0 1 37 0 45 -1 -1 0.000 1 0.0000 1200 1300 700 700 1200 1300 1900 1300\n"
    "1 3 0 1 37 0 45 -1 -1 0.000 1 0.0000 1200 1300 550 550 1200 1300 1750 1300\n"
    "1 3 0 0 35 35 40 -1 20 0.000 1 0.0000 1200 1300 300 300 1200 1300 1500 1300\n"
    "1 3 0 0 36 36 35 -1 20 0.000 1 0.0000 1200 1300 40 40 1200 1300 1240 1300\n"
    "2 1 0 6 33 7 30 -1 -1 0.000 1 1 -1 0 0 6\n\t 2250 1900 2500 1450 2750 2050 3000 1250 3200 1750 3450 1150\n"
    "2 2 0 0 34 34 55 -1 20 0.000 0 0 -1 0 0 5\n\t 2200 2150 3450 2150 3450 2250 2200 2250 2200 2150\n"
    "4 0 36 30 -1 18 22 0.0000 4 270 1000 2200 560 Tour\\001\n"
    "4 0 33 30 -1 16 16 0.0000 4 200 1100 2200 860 Sampler\\001\n";

// The panels of the tour's screen: a top bar and a task bar, as scripts/playerscales.sh has them.
constexpr int32_t kscreenw = 1920, kscreenh = 1080, ktoppanel = 27, ktaskbar = 48;

// The stop's picture: its own, or the window's from the X screen, cropped to the window (its
// rectangle holds the last column and row).
bool shot(tbasicsystem* sys, const std::string& out, const stop& s) {
  const std::string& name = s.name;
  const std::string png = out + "/" + name + ".png";
  if (s.picture) {
    if (!s.picture(png)) return false;
    std::printf("stop %s: %s\n", name.c_str(), png.c_str());
    return true;
  }
  tarea r;
  sys->windowrect(r);
  const std::string geo = std::to_string(r.right - r.left + 1) + "x" + std::to_string(r.bottom - r.top + 1) + "+" +
                          std::to_string(r.left) + "+" + std::to_string(r.top);
  if (std::system(("import -window root -crop " + geo + " +repage " + png).c_str()) != 0) return false;
  std::printf("stop %s: %s\n", name.c_str(), png.c_str());
  return true;
}

// The X window of the window system, as a number xprop and xdotool take ("" without one).
std::string xwindow(tbasicsystem* sys) {
  SDL_Window* win = SDL_GetWindowFromID(plat__testsdlwindowid(sys->handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return "";
  return std::to_string((unsigned long)info.info.x11.window);
}

// The program's icon as its window gives it to the window manager (there is none under Xvfb, so
// nothing else draws it): every size of _NET_WM_ICON at its own size on a light and a dark band,
// each size's side above it, and below, the 24-pixel size beside the window's _NET_WM_NAME on a
// dark and a light bar, as a task list shows a window.
bool iconpicture(tbasicsystem* sys, const std::string& work, const std::string& png) {
  const std::string id = xwindow(sys);
  if (id.empty()) return false;
  const std::vector<tw__xicon> icons = tw__xiconsizes(tw__xpropcardinals(tw__xpropicon(id)));
  std::string name = tw__capture("xprop -id " + id + " -notype _NET_WM_NAME 2>/dev/null");
  const size_t q = name.find('"'), q2 = name.rfind('"');
  name = q != std::string::npos && q2 > q ? name.substr(q + 1, q2 - q - 1) : std::string();
  std::string sizes;
  const tw__xicon* small = nullptr;
  for (const tw__xicon& icon : icons) {
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(icon.side);
    if (icon.side == 24) small = &icon;
  }
  std::printf("stop icon: %s, sizes %s\n", name.c_str(), sizes.c_str());
  if (icons.empty() || !small || name.empty()) return false;
  const std::string sheet = work + "/sheet.png";
  if (!tw__xiconsheet(icons, work, sheet)) return false;
  // The sheet's columns: 4 pixels of margin, then each size with 4 pixels on either side.
  int32_t width = 8;
  for (const tw__xicon& icon : icons) width += int32_t(icon.side) + 8;
  std::string labels = "convert -size " + std::to_string(width) + "x22 xc:'#F0F0F0' -font DejaVu-Sans -pointsize 12 "
                       "-fill '#303030' -gravity North";
  int32_t x = 4;
  for (const tw__xicon& icon : icons) {
    char at[32];
    std::snprintf(at, sizeof at, "%+d+4", x + 4 + int32_t(icon.side) / 2 - width / 2);
    labels += " -annotate " + std::string(at) + " '" + std::to_string(icon.side) + "'";
    x += int32_t(icon.side) + 8;
  }
  labels += " '" + work + "/labels.png'";
  auto bar = [&](const std::string& file, const char* back, const char* ink) {
    return "convert -size " + std::to_string(width) + "x40 xc:'" + back + "'" + tw__xiconinput(*small, work) +
           " -geometry +12+8 -composite -font DejaVu-Sans -pointsize 14 -fill '" + ink +
           "' -gravity NorthWest -annotate +46+11 '" + name + "' '" + work + "/" + file + "'";
  };
  const std::string cmd = labels + " && " + bar("dark.png", "#2B2B2B", "#F0F0F0") + " && " +
                          bar("light.png", "#DCDCDC", "#101010") + " && convert '" + work + "/labels.png' '" + sheet +
                          "' '" + work + "/dark.png' '" + work + "/light.png' -append +repage -depth 8 '" + png + "'";
  return std::system(cmd.c_str()) == 0;
}

// The whole screen with the panels' places shaded and named, and whether the window keeps to the
// rest (the work area).
bool screenpicture(tbasicsystem* sys, const std::string& png) {
  tarea r;
  sys->windowrect(r);
  const bool fits = r.left >= 0 && r.top >= ktoppanel && r.right < kscreenw && r.bottom < kscreenh - ktaskbar;
  std::printf("stop screen: window %dx%d at %d,%d, work area %dx%d at 0,%d: %s\n", r.right - r.left + 1, r.bottom - r.top + 1,
              r.left, r.top, kscreenw, kscreenh - ktoppanel - ktaskbar, ktoppanel, fits ? "fits" : "OFF");
  const std::string bottom = std::to_string(kscreenh - ktaskbar);
  const std::string cmd = "import -window root png:- | convert - -fill 'rgba(70,90,120,0.8)' -draw 'rectangle 0,0 " +
                          std::to_string(kscreenw - 1) + "," + std::to_string(ktoppanel - 1) + "' -draw 'rectangle 0," +
                          bottom + " " + std::to_string(kscreenw - 1) + "," + std::to_string(kscreenh - 1) +
                          "' -font DejaVu-Sans -pointsize 14 -fill white -gravity NorthWest -annotate +8+5 "
                          "'top panel' -annotate +8+" + std::to_string(kscreenh - ktaskbar + 15) + " 'task bar' '" +
                          png + "'";
  return std::system(cmd.c_str()) == 0;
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
  // A metafile for the preview: a sleeve drawn by fig2dev as an EMF, 3 x 2 inches.
  tw__writeall(music + "/sleeve.fig", ksleeve);
  if (std::system(("fig2dev -L emf '" + music + "/sleeve.fig' '" + music + "/sleeve.emf'").c_str()) != 0) return 3;
  std::filesystem::remove(music + "/sleeve.fig");
  // The desktop's panels, published on the root window as a window manager publishes their struts.
  if (std::system(("xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, " + std::to_string(ktoppanel) + ", " +
                   std::to_string(kscreenw) + ", " + std::to_string(kscreenh - ktoppanel - ktaskbar) + "'")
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
  std::filesystem::create_directories(dir + "/icon");
  std::vector<stop> stops = {
      // The icon a task list shows for the window, as the window gives it.
      {"program-icon", nullptr, nullptr, nullptr, nullptr,
       [&](const std::string& png) { return iconpicture(sys, dir + "/icon", png); }},
      {"folder-page", nullptr,
       [&] {
         // The first track chosen on the folder page, then Play.
         int32_t first = -1;
         if (app->nav->filelist()->findvalue(io__filename(winpath(files[0])), first)) app->nav->setitemindex(first);
         clickbutton(sys, head, "play");
       },
       [&] { return app->playing && snd__position() > 3000 && app->leftlevel > 0.01f; }, nullptr},
      {"playlist-page", nullptr,
       [&] {
         clickbutton(sys, head, "show.list");
       },
       [&] { return app->showinglist() && app->list && app->list->count == 3 && app->playing; }, nullptr},
      {"seek-and-volume", nullptr,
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
      {"message-window", nullptr, [&] { app->command(nullptr, "list.open"); },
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
      {"help-panel", nullptr, [&] { xdo("key F1"); },
       [&] { return main->hashelppanel() && gui__syssettingint("help.show") != 0; }, [&] { gui__showhelppanel(false); }},
      {"about", nullptr, [&] { ctl__hooks().about(sys); },
       [&] { return sys->splash && sys->splash->visible && modalup(sys); }, [&] { xdo("key Escape"); }},
      {"open-dialog", [&] { return notavailable(pickers.filedialog != nullptr, "The file open dialog"); },
       [&] {
         std::string file = winpath(music + "/cover.png");
         int32_t format = 0;
         sys->openimage(file, format, winpath(music) + "\\");
       }, [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      // The same dialog on the metafile: its drawing in the preview.
      {"open-metafile", [&] { return notavailable(pickers.filedialog != nullptr, "The file open dialog"); },
       [&] {
         std::string file = winpath(music + "/sleeve.emf");
         int32_t format = 0;
         sys->openimage(file, format, winpath(music) + "\\");
       },
       [&] {
         if (!modalup(sys)) return false;
         for (int32_t i = 0; i < sys->controlcount; ++i)
           if (auto* nav = dynamic_cast<tbasicnav*>(sys->control(i));
               nav && nav != app->nav && !nav->gone() && nav->preview()) {
             const tbasicimgview* view = nav->preview();
             if (!view->ready || view->info.empty()) return false;
             std::printf("stop metafile: the preview says %s\n", view->info.c_str());
             return true;
           }
         return false;
       },
       [&] { xdo("key Escape"); }},
      {"save-dialog", [&] { return notavailable(pickers.filedialog != nullptr, "The save dialog"); },
       [&] {
         // As the playlist's Save As asks.
         std::string file = winpath(music + "/Tour Sampler.m3u"), options;
         sys->savefile(file, "m3u;", options, winpath(music) + "\\");
       }, [&] { return modalup(sys); },
       [&] { xdo("key Escape"); }},
      {"colour-picker", [&] { return notavailable(pickers.pickcolor != nullptr, "The colour picker"); },
       [&] {
         int32_t colour = 0x3a7ab4;
         std::string page = "matrix";
         pickers.pickcolor(sys, colour, false, page);
       },
       [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      {"favourites", [&] { return notavailable(pickers.filedialog != nullptr, "The favourites dialog"); },
       [&] { navdialog("fav", ""); }, [&] { return modalup(sys); }, [&] { xdo("key Escape"); }},
      // The navigator's New Folder window with a name typed.
      {"new-folder", nullptr,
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
  for (auto& p : pages) {
    const std::string page = p;
    stops.push_back({"options-" + page, nullptr,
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
  // Last, the app at 200 %: the Settings page's Scale set to 200 % by a click, the window closed
  // with OK; the picture is the whole screen, the window within the panels.
  int scalestep = 0;
  uint64_t scaleat = 0;
  tarea lastrect{};
  stops.push_back({"scale-200", nullptr,
                   [&] {
                     ctl__optionslastpage() = "settings";
                     clickbutton(sys, head, "sys:options");
                   },
                   [&] {
                     const ctl__optionsview v = ctl__optionsof(sys);
                     if (scalestep == 0) {
                       if (!modalup(sys) || !v.window || v.window->currentpage != "settings") return false;
                       tbasicsel* scale = nullptr;
                       for (int32_t i = 0; i < sys->controlcount && !scale; ++i)
                         if (auto* c = dynamic_cast<tbasicsel*>(sys->control(i));
                             c && !c->gone() && c->valuename == "scalemode" && c->visible)
                           scale = c;
                       const int32_t cell = 7;  // 200 %
                       if (!scale || scale->itemname(cell) != "7" || scale->hitareas[cell].right <= scale->hitareas[cell].left)
                         return false;
                       const tarea& h = scale->hitareas[cell];
                       clickat(sys, tpoint{scale->area.left + (h.left + h.right) / 2, scale->area.top + (h.top + h.bottom) / 2});
                       scalestep = 1;
                       scaleat = nowms();
                       return false;
                     }
                     if (scalestep == 1) {
                       // A second for the window to be laid out at the new scale, then OK.
                       if (gui__syssettingint("scalemode") != 7 || nowms() - scaleat < 1000) return false;
                       if (v.window && v.window->bottomtoolbar_) clickbutton(sys, v.window->bottomtoolbar_, "dlg:");
                       scalestep = 2;
                       return false;
                     }
                     // The main window at rest: its place unchanged for a second.
                     if (modalup(sys)) return false;
                     tarea r;
                     sys->windowrect(r);
                     if (r.left != lastrect.left || r.top != lastrect.top || r.right != lastrect.right ||
                         r.bottom != lastrect.bottom) {
                       lastrect = r;
                       scaleat = nowms();
                       return false;
                     }
                     return nowms() - scaleat > 1000;
                   },
                   nullptr, [&](const std::string& png) { return screenpicture(sys, png); }});
  // The stops numbered in their order, for the picture files.
  for (size_t i = 0; i < stops.size(); ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu-", i + 1);
    stops[i].name = number + stops[i].name;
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
        if (!shot(sys, out, s)) rc = 11;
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
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null "
                  "&& command -v import >/dev/null && command -v ffmpeg >/dev/null && command -v fig2dev >/dev/null"))
    GTEST_SKIP() << "xvfb-run, xdotool, xprop, ImageMagick, ffmpeg and fig2dev are needed (scripts/install-deps.sh)";
  const std::string dir = tw__testdir("tour");
  const std::string text = xgui__rununderx("Tour.*", dir, "HOME=/tmp/tw-tour SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/heard.raw");
  std::printf("%s", text.c_str());
  EXPECT_NE(text.find("tour finished"), std::string::npos) << text;
}

}  // namespace
