// The player's tick: five timed tasks (playback step, information panel, buttons, saving and masks,
// level bars) and the quit hold; the information panel's rows and the level columns' painting.
#include <algorithm>
#include <tuple>

#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "wendctl/choices.h"
#include "wendctl/jump.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/scroll.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/clipboard.h"
#include "wendgui/system.h"
#include "wendgui/tickrest.h"
#include "wendgui/timers.h"
#include "wendimg/colours.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendshell/shell.h"
#include "wendsnd/devices.h"
#include "wendsnd/sound.h"
#include "wendsnd/playstep.h"

namespace {

bool intick = false;

// The level bars' frame time while a file sounds.
constexpr int64_t barsms = 33;

// How far ahead of their own times a stopped, quiet player's checks run (the gathering of tickdue).
constexpr int64_t gatherms = 200;

// How long without activity before a stopped player's checks run ahead of their times.
constexpr int64_t quietms = 600;

}  // namespace

int32_t tapp::intromilliseconds(int32_t index) {
  switch (index) {
    case 1: return 2000;
    case 2: return 5000;
    case 3: return 10000;
    case 4: return 30000;
    default: return 0;
  }
}

void tapp::playbackstep() {
  bool started = false;
  // A navigator still opening the folder or the file it was asked for has no selection to play yet.
  if (!playing && !showinglist() && nav &&
      (!nav->folderrequest.empty() || !nav->filerequest.empty() || nav->reloadrequest))
    return;
  // Playback follows the list its file came from; while stopped, the page shown is the source a
  // start takes its file from.
  if (!playing) playsource = showinglist() ? 1 : 0;
  tbasiccontrol* navarg = playsource == 0 ? (tbasiccontrol*)nav : nullptr;
  tbasiccontrol* listarg = playsource == 1 ? (tbasiccontrol*)list : nullptr;
  // The seek bar shows the file that plays or that Play would resume; with nothing of the kind (an
  // emptied list, another file selected) it is empty rather than showing a file no longer at hand.
  const bool seekable = playrequest || canseek();
  std::string unused;
  snd__playliststep("wav", playmode ? playmode->itemindex() : 0, intromilliseconds(), stoprequest, playrequest, playing,
                    started, pendingpercent, pendingposition, savedposition, currentfile_, navarg, listarg, unused,
                    seekable ? jump : nullptr);
  if (!seekable && jump) jump->setposition(0, 0, 100);
  if (started) syncnavinfo();
  // A file that would not play says why on the progress bar's title until one plays.
  if (progressbar) {
    const std::string error = snd__steperror();
    const std::string title = error.empty() ? progresscaption : "Cannot play " + io__filename(currentfile_) + ": " + error;
    if (progressbar->caption != title) {
      progressbar->caption = title;
      progressbar->repaint();
    }
  }
}

void tapp::tick(tobjectex*) {
  if (intick) return;
  intick = true;
  tickacted = false;
  try {
    const int64_t now = time__ms64cached();
    const bool busy = playing && snd__isplaying();
    const int64_t before[] = {stepdue, infodue, buttonsdue, savedue};
    // A stopped player that has been quiet a while runs on this wake every check that tickdue
    // would gather with it: each only looks for changes, and from then on they fall due together,
    // so the window wakes for them twice a second rather than at each check's own time. While
    // there is activity each keeps its own period.
    const int64_t reach = !playing && now - gui__lastactivity() >= quietms ? now + gatherms : now;
    // The window's first frame comes before the work of a start's first step (opening the file and
    // the output), or a second late at most, as the first save below.
    const bool beforeframe = system && !system->painted && system->visible();
    // 1. Playback.
    if (settingsloaded && reach >= stepdue && !(beforeframe && now < stepdue + 1000)) {
      const bool wasplaying = playing, requests = playrequest || stoprequest;
      const std::string wasfile = currentfile_;
      // A step that meets the end of a track only asks for what comes next (the next file, a stop,
      // the start again), which the next step carries out: that step comes at once, in this same
      // turn, so the next file follows the last without a pause. So does one that turns a seek
      // asked for while stopped into a start.
      auto asked = [this] { return std::make_tuple(playrequest, stoprequest, pendingposition, pendingpercent); };
      for (int32_t n = 0; n < 3; ++n) {
        const auto was = asked();
        playbackstep();
        if (asked() == was || !(playrequest || stoprequest || pendingposition >= 0 || pendingpercent >= 0)) break;
      }
      stepdue = now + (snd__isplaying() ? 100 : 300);
      // The end of the track nearer than that: the step comes as the track ends (by the output's
      // count of what it took, which runs ahead of what is heard), and again every 10 ms until it
      // has; the loop keeps its turns on time meanwhile.
      if (playing && snd__isplaying()) {
        const int32_t limit = intromilliseconds();
        const int32_t end = limit > 0 ? std::min(snd__length(), limit) : snd__length();
        const int32_t left = end - snd__position();
        if (left > 0 && left < 100) {
          stepdue = now + std::max(left, 10);
          app__keepbusy();
        }
      }
      // A file that plays on only moves the seek bar, which repaints itself: that is no news for the
      // other controls, so it does not keep every control's timer at the beat's pace.
      if (playing != wasplaying || requests || playrequest || stoprequest || currentfile_ != wasfile ||
          (playing && !snd__isplaying()))
        tickacted = true;
    }
    // 2. Information panel.
    if (reach >= infodue) {
      // A new selection brings the navigator facts (the File row) up to date with the Name row.
      const std::string named = currentfile();
      if (named != infofile) {
        infofile = named;
        syncnavinfo();
      }
      std::string sig;
      sig += snd__deviceonline() ? "1" : "0";
      sig += snd__ready() ? "1" : "0";
      sig += snd__isplaying() ? "1" : "0";
      sig += "|" + num__int64tothousands(navfactscounter) + "|";
      // The field between the intro length and the open file holds the file the panel names.
      const std::string rest = "|" + std::to_string(introindex) + "|" + num__int64tothousands(snd__length()) + "|" +
                               num__int64tothousands(intromilliseconds()) + "|" + named + "|" + currentfile_;
      // While a file plays only its position moves: the panel shows it, and nothing else has changed.
      const std::string still = sig + rest;
      sig += num__int64tothousands(snd__position()) + rest;
      if (txt__setchanged(infosignature, sig)) {
        if (still != infostill) tickacted = true;
        repaintinfo(named, still == infostill);
      }
      infostill = still;
      infodue = now + (busy ? 350 : 700);
    }
    // 3. Buttons.
    if (reach >= buttonsdue) {
      // The navigator's buttons are on the folder bar, which it keeps in step. A button changed
      // here is news for the window: the bars look again and show it, whenever this look comes.
      if (syncbuttons()) tickacted = true;
      buttonsdue = now + 350;
    }
    // 4. Clipboard, saving and masks. The first save (it always writes, and waits for the disk)
    // comes after the window's first frame, or a second late at most.
    if (reach >= savedue && !(beforeframe && now < savedue + 1000)) {
      if (listbar) {
        const bool text = clip__hastext();
        listbar->setbuttonenabled("list.paste", text);
        listbar->setbuttonenabled("list.replace", text);
      }
      autosave();
      syncnavmasks();
      if (playlist) playlist->setfilter(typemasks());
      savedue = now + 500;
    }
    // 5. Level bars.
    if (reach >= barsdue) {
      const bool sounding = playing && snd__isplaying();
      if (showbars) {
        double l = 0, r = 0;
        if (sounding) {
          app__keepbusy();
          ++peakreads;
          if (!snd__peaks(l, r)) l = r = 0;
        }
        const double v = volume ? volume->value() * 0.01 : 1.0;
        if (l > 0) l *= v;
        if (r > 0) r *= v;
        showlevels(l, r);
      }
      // While sounding the frames keep their own times, 33 ms apart, however late a beat ran one:
      // the other steps meet them there (below).
      barsdue = sounding && now < barsdue + barsms ? barsdue + barsms : now + (sounding ? barsms : 500);
      // The window's own looks (a control's quarter-second check, the housekeeping) meet them too.
      if (system) system->setframegrid(barsdue, sounding ? barsms : 0);
    }
    // While the level bars step every 33 ms, each other step set on this beat moves its next time
    // back onto the bars' times, to the last one at or before it: no step runs later than its
    // period says, and the window wakes once for the bars and the step together.
    if (playing && snd__isplaying() && barsdue > now && barsdue <= now + barsms) {
      int64_t* dues[] = {&stepdue, &infodue, &buttonsdue, &savedue};
      for (int32_t i = 0; i < 4; ++i)
        if (*dues[i] != before[i] && *dues[i] > barsdue) *dues[i] = barsdue + (*dues[i] - barsdue) / barsms * barsms;
    }
    // 6. The quit hold goes once the MIDI engine is idle or absent.
    if (appquitrequest && appquithold && snd__midiidle()) {
      appquithold = false;
      tickacted = true;
    }
    // Warnings kept for the running window (those of the start come up on the first turn).
    if (!pendingwarnings.empty() && system) {
      std::vector<std::string> ws;
      ws.swap(pendingwarnings);
      tickacted = true;
      for (const std::string& w : ws) system->showinformation("", w);
    }
  } catch (...) {
    tickacted = true;
  }
  gui__tickonlylooked = !tickacted;
  // A stopped player's timed work only looks for changes (its times are already gathered, below).
  gui__tickmayride = !playing;
  intick = false;
}

int64_t tapp::tickdue(int64_t now) {
  if (appquitrequest) return now;
  int64_t dues[5] = {infodue, buttonsdue, savedue, barsdue, settingsloaded ? stepdue : INT64_MAX};
  const int64_t first = *std::min_element(dues, dues + 5);
  if (playing || first <= now) return first;
  // A quiet, stopped player makes the checks due within 200 ms of the first together, at the last
  // of them: it wakes two or three times a second rather than seven. Any activity brings the
  // beats back, and each check still runs as soon as a beat finds it due.
  int64_t until = first;
  for (int64_t d : dues)
    if (d > until && d <= first + gatherms) until = d;
  return until;
}

// ---- information panel --------------------------------------------------------------------------------

namespace {

// What a row's text reads: the current file (only those rows need it looked up), or something the
// tick's signature without the position does not hold (the position itself, the engine's name,
// sizes on the disk, the list's count), so that a check where only the position moved looks at it.
enum : uint8_t { readsfile = 1, readsunsigned = 2 };

// The information panel's rows by number: the name shown (none for a blank row), whether it is a
// heading, and what its text reads. The values are made in tapp::inforow.
struct tinforowdef {
  const char* name;
  bool heading;
  uint8_t reads;
};
constexpr tinforowdef inforows[] = {
    {"Technical", true, 0},
    {"Device Status", false, 0},
    {"Device Type", false, readsunsigned},
    {"Name", false, readsfile},
    {"Folder", false, readsfile},
    {"Size", false, readsfile | readsunsigned},
    {"File", false, readsfile | readsunsigned},
    {nullptr, false, 0},
    {"Playback", true, 0},
    {"Elapsed", false, readsfile | readsunsigned},
    {"Remaining", false, readsfile | readsunsigned},
    {"Total", false, readsfile},
    {"Intro Mode", false, 0},
    {"State", false, 0},
};
constexpr int32_t inforowcount = (int32_t)(sizeof inforows / sizeof inforows[0]);

const tinforowdef* inforowdef(int32_t n) { return n >= 0 && n < inforowcount && inforows[n].name ? &inforows[n] : nullptr; }

bool rowreads(int32_t n, uint8_t what) {
  const tinforowdef* d = inforowdef(n);
  return d && (d->reads & what) != 0;
}

// Where the panel's paint draws row `n`: its top and height in window coordinates; false when the
// panel is not painting.
bool rowplace(tbasicmenu* panel, int32_t n, int32_t& top, int32_t& height) {
  if (!panel || !panel->inpaint || n < 0 || n >= 64) return false;
  height = panel->rowheight();
  top = panel->area.top + panel->borderwidth() + (n - std::clamp(panel->topindex, 0, panel->maxtop())) * height;
  return true;
}

// A row wholly outside the clip of the panel's paint is not drawn: the panel's rows have no images
// that could reach into the clip, so it needs no text and keeps showing what it showed.
bool rowunpainted(tbasicmenu* panel, int32_t n) {
  int32_t top = 0, rh = 0;
  return rowplace(panel, n, top, rh) && (top + rh - 1 < panel->cliparea.top || top > panel->cliparea.bottom);
}

}  // namespace

bool tapp::inforowtext(tobjectex*, int32_t n, tlistitem& item) {
  try {
    const bool needsfile = rowreads(n, readsfile) && !rowunpainted(infopanel, n);
    inforow(n, item, needsfile ? currentfile() : std::string());
  } catch (...) {
  }
  return true;
}

// `file` is read by the rows marked readsfile alone.
void tapp::inforow(int32_t n, tlistitem& item, const std::string& file) {
  try {
    item.heading = false;
    item.caption.clear();
    item.enabled = true;
    if (rowunpainted(infopanel, n)) return;
    const tinforowdef* def = inforowdef(n);
    if (def && def->heading) {
      item.caption = def->name;
      item.heading = true;
    } else if (def) {
      // Every row tells of the file the Name row names. Its live figures come from the sound unit
      // only when it is the open file; another file shows its size from the disk and no times.
      const bool known = !file.empty();
      const bool live = known && isopen(file);
      // Without a known file every time reads zero: nothing has a length yet.
      int64_t total = 0, pos = 0;
      if (live) {
        total = std::max<int64_t>(snd__length(), 0);
        pos = std::clamp<int64_t>(snd__position(), 0, std::max<int64_t>(total, snd__position()));
      }
      auto duration = [&](int64_t ms) {
        if (known && !live) return std::string("-");
        return time__durationtext(total > 3599999, total > 59999, true, ms, true, true, " ");
      };
      std::string value;
      switch (n) {
        case 1: value = snd__deviceonline() ? "Online" : "Offline"; break;
        case 2: {
          const std::string e = snd__enginename();
          value = e.empty() ? "-" : e;
          break;
        }
        case 3: value = known ? io__filename(file) : "-"; break;
        case 4: value = known ? io__folderpart(file) : "-"; break;
        case 5: {
          const int64_t size = !known ? -1 : live ? snd__filesize() : io__filesize(file);
          value = size >= 0 ? num__bytestextb(size, true) + "  ( " + num__bytestextmb(size, true) + " )" : "-";
          break;
        }
        case 6: {
          int32_t index = navindex, count = navcount;
          if (showinglist() && list) {
            index = list->itemindex;
            count = list->count;
          }
          value = known ? num__int64tothousands(index + 1) + " / " + num__int64tothousands(count) : "-";
          break;
        }
        case 9: value = duration(pos); break;
        case 10: value = duration(std::max<int64_t>(total - pos, 0)); break;
        case 11: value = duration(total); break;
        case 12: {
          const int32_t ms = intromilliseconds();
          value = ms > 0 ? "First " + num__int64tothousands(ms / 1000) + " seconds" : "Off";
          break;
        }
        case 13: value = snd__isplaying() ? "Playing" : "Stopped"; break;
        default: break;
      }
      item.caption = std::string(def->name) + "\t" + value;
    }
    // What a paint shows of a row: its text when the paint draws all of the row that lies inside
    // the panel, unknown when it draws part of it; a paint narrowed to other rows leaves the row
    // showing what it showed.
    int32_t top = 0, rh = 0;
    if (rowplace(infopanel, n, top, rh)) {
      const tarea& a = infopanel->area;
      const int32_t y0 = std::max(top, a.top), y1 = std::min(top + rh - 1, a.bottom);
      const tarea& c = infopanel->cliparea;
      if ((int32_t)infopainted.size() <= n) infopainted.resize(n + 1, "\2");
      if (y0 >= c.top && y1 <= c.bottom)
        infopainted[n] = item.caption + (item.heading ? "\1" : "");
      else if (y0 <= c.bottom && y1 >= c.top)
        infopainted[n] = "\2";
      infoshown = a;
    }
  } catch (...) {
  }
}

// Repaints the information rows whose text differs from the one painted (while a file plays,
// the two time rows), each across the panel's width or, when its name is unchanged, from its
// value's column on; the whole panel when it was not painted
// yet or was laid out anew since. `positiononly`: the check's signature moved only by the
// position, so a row that reads nothing else the signature leaves out shows what it showed,
// unless its last paint showed part of it.
void tapp::repaintinfo(const std::string& file, bool positiononly) {
  if (!infopanel) return;
  try {
    const std::vector<int32_t>& rows = infopanel->rowtable;
    if (rows.empty() || !(infopanel->area == infoshown)) {
      infopanel->repaint();
      return;
    }
    const int32_t w = infopanel->width();
    tlistitem item;
    for (size_t k = 0; k + 2 < rows.size(); k += 3) {
      const int32_t n = rows[k];
      const bool known = n >= 0 && n < (int32_t)infopainted.size();
      if (positiononly && known && infopainted[n] != "\2" && !rowreads(n, readsunsigned)) continue;
      inforow(n, item, file);
      const std::string text = item.caption + (item.heading ? "\1" : "");
      if (known && infopainted[n] == text) continue;
      // A row whose name is the one painted changes in its value alone: from the value's column on
      // (while a file plays, the two times' digits without their names).
      int32_t left = 0;
      const size_t tab = text.find('\t');
      if (known && !item.heading && tab != std::string::npos && infopainted[n].compare(0, tab + 1, text, 0, tab + 1) == 0) {
        item.columns = infopanel->tabcolumns;
        left = std::clamp(infopanel->columnleft(item, 1), 0, w - 1);
      }
      infopanel->repaintpart(tarea{left, rows[k + 1], w - 1, rows[k + 2] - 1});
    }
  } catch (...) {
    infopanel->repaint();
  }
}

// ---- level bars ---------------------------------------------------------------------------------------

void tapp::paintleft() { paintlevels(leftbars); }
void tapp::paintright() { paintlevels(rightbars); }

namespace {

// The first row of a level column's bar (the column's foot + 1 when the level is 0).
int32_t barrow(const tarea& a, double level) {
  const int32_t y = a.top + (int32_t)((1.0 - level) * (a.bottom - a.top + 1));
  return std::clamp(y, a.top, a.bottom);
}

}  // namespace

int32_t tapp::levelrow(tbasiccontrol* c, double level) {
  if (!c) return -1;
  try {
    tarea a;
    c->localrect(a);  // the paint's local rectangle
    return barrow(a, level);
  } catch (...) {
    return -1;
  }
}

namespace {

// Asks a level column for the rows its new level changes. The bar's shades stretch from its top
// to the column's foot, so every row from the higher of the old and the new top down changes;
// the rows above both stay background. A level that ends on the row already shown needs no
// frame; a column not yet painted, or laid out anew since, is painted whole.
void repaintcolumn(tbasiccontrol* c, int32_t shownrow, const tarea& shownarea, double level) {
  if (!c) return;
  // The paint's local rectangle, without the colours and fonts of a whole paint info: this runs
  // for both columns on every frame.
  tarea a;
  c->localrect(a);
  const int32_t y = barrow(a, level);
  if (y == shownrow && c->area == shownarea) return;
  if (shownrow < a.top || shownrow > a.bottom || !(c->area == shownarea))
    c->repaint();
  else
    c->repaintpart(tarea{a.left, std::min(y, shownrow), a.right, a.bottom});
}

}  // namespace

void tapp::showlevels(double l, double r) {
  if ((float)l == leftlevel && (float)r == rightlevel) return;
  leftlevel = (float)l;
  rightlevel = (float)r;
  try {
    repaintcolumn(leftbars, leftrow, leftshown, leftlevel);
    repaintcolumn(rightbars, rightrow, rightshown, rightlevel);
  } catch (...) {
  }
}

void tapp::paintlevels(tbasiccontrol* c) {
  if (!c) return;
  try {
    tpaintinfo pi;
    c->getpaintinfoex(pi, true);
    const double level = c == leftbars ? leftlevel : c == rightbars ? rightlevel : 0.0;
    const tarea& a = pi.local;
    const int32_t y = barrow(a, level);
    if (c == leftbars) leftrow = y, leftshown = c->area;
    if (c == rightbars) rightrow = y, rightshown = c->area;
    c->drawfill(tarea{a.left, a.top, a.right, y}, pi.back, false);
    if (y < a.bottom) {
      // The bar's two shades: the selection colour at the top of a full column fading to a darker
      // one at its foot.
      ctl__colors lk;
      ctl__colorsof(pi, lk);
      const int32_t top = lk.selection, foot = rgb__mix(lk.selection, 0, 0.35);
      c->drawgradientex(tarea{a.left, y, a.right, a.bottom}, top, rgb__mix(top, foot, 0.5), rgb__mix(top, foot, 0.5),
                        foot, 50, 255, 0);
    }
  } catch (...) {
  }
}
