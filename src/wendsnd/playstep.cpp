// The playlist step: requests, resume, pending seeks, the end of a track by playback mode, and the
// seek bar. See playstep.h.
#include "wendsnd/playstep.h"

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "wendgui/control.h"
#include "wendroot/clock.h"
#include "wendroot/txt.h"
#include "wendsnd/midiseq.h"
#include "wendsnd/sound.h"

namespace {

snd__stepengine mediaengine() {
  snd__stepengine e;
  e.ready = [] { return snd__medianotbusy(); };
  e.length = [] { return snd__length(); };
  e.speed = [] { return int32_t{100}; };
  e.canseek = [] { return snd__mediacanseek(); };
  e.position = [] { return snd__position(); };
  e.seek = [](int32_t ms) { return snd__seek(ms); };
  e.rewind = [] { return true; };  // nothing to prepare for the media engines
  e.seekpercent = [](double p) { return snd__seekpercent(p); };
  e.seekpending = [] { return snd__seekpending(); };
  e.isopen = [] { return snd__isplaying(); };
  e.open = [](const std::string& name) { return snd__open(name); };
  e.close = [] {
    snd__close();
    return true;
  };
  e.lasterror = [] { return snd__lasterror(); };
  return e;
}

struct stepstate {
  snd__stepcontrols controls;
  snd__stepengine media = mediaengine();
  snd__stepengine midi = snd__midistepengine();
  // After a failed open: why, how many in a row, and whether to move on to another item once the
  // list is idle (modes 2 to 4).
  std::string error;
  int32_t failedopens = 0;
  // The rows whose open failed in this run of failures: random play draws among the others.
  std::set<int32_t> failedrows;
  bool moveon = false;
  // The start request under way came from moving on after a failure (the run of failures goes on).
  bool startfrommoveon = false;
  // A fixed start: the state is made when the controls register, before the clock may be read; the
  // program seeds it from the clock once it runs (snd__stepseedrandom).
  std::minstd_rand random{1u};
};

stepstate& st() {
  static stepstate s;
  return s;
}

// Each engine operation with the answer of an empty entry.
bool eready(const snd__stepengine& e) { return e.ready && e.ready(); }
int32_t elength(const snd__stepengine& e) { return e.length ? e.length() : 0; }
int32_t espeed(const snd__stepengine& e) { return e.speed ? e.speed() : 100; }
bool ecanseek(const snd__stepengine& e) { return e.canseek && e.canseek(); }
int32_t eposition(const snd__stepengine& e) { return e.position ? e.position() : 0; }
void eseek(const snd__stepengine& e, int32_t ms) {
  if (e.seek) e.seek(std::max(ms, 0));
}
void erewind(const snd__stepengine& e) {
  if (e.rewind) e.rewind();
}
void eseekpercent(const snd__stepengine& e, double p) {
  if (e.seekpercent) e.seekpercent(p);
}
bool eseekpending(const snd__stepengine& e) { return e.seekpending && e.seekpending(); }
bool eisopen(const snd__stepengine& e) { return e.isopen && e.isopen(); }
bool eopen(const snd__stepengine& e, const std::string& name) { return e.open && e.open(name); }
void eclose(const snd__stepengine& e) {
  if (e.close) e.close();
}

// The list whose selection the step reads and moves, seen through the controls interface.
struct steplist {
  const snd__stepcontrols& c;
  tbasiccontrol* nav = nullptr;   // a navigator, or nil
  tbasiccontrol* list = nullptr;  // the list that holds the files (the navigator's file list), or nil

  std::string selected() const {
    if (nav) return c.navselname ? c.navselname(nav) : std::string();
    return list && c.listindex && c.listvalue ? c.listvalue(list, c.listindex(list)) : std::string();
  }
  int32_t count() const { return list && c.listcount ? std::max(c.listcount(list), 0) : 0; }
  // The run of rows that are files: on a navigator its file rows, on a list every row.
  void files(int32_t& first, int32_t& n) const {
    first = 0;
    n = count();
    if (nav && c.navfiles) {
      int32_t f = 0, k = 0;
      c.navfiles(nav, f, k);
      first = std::clamp(f, 0, n);
      n = std::clamp(k, 0, n - first);
    }
  }
  int32_t filecount() const {
    int32_t first = 0, n = 0;
    files(first, n);
    return n;
  }
  int32_t index() const { return list && c.listindex ? c.listindex(list) : -1; }
  void setindex(int32_t i) const {
    if (list && c.setlistindex) c.setlistindex(list, i);
  }
};

// The file rows random play may still draw: those whose open has not failed in this run.
std::vector<int32_t> drawable(const steplist& l) {
  int32_t first = 0, n = 0;
  l.files(first, n);
  std::vector<int32_t> rows;
  for (int32_t r = first; r < first + n; ++r)
    if (!st().failedrows.count(r)) rows.push_back(r);
  return rows;
}

// Modes 2 to 4 at the end of a track (or after a failed open): make the next file current and ask
// for a start, or ask for a stop where the list ends (mode 3 at its last file) or has no files left
// to try. A current row before the files (a crumb or a folder) moves to the first file.
void movetonext(int32_t mode, const steplist& l, bool& startrequest, bool& stoprequest) {
  int32_t first = 0, n = 0;
  l.files(first, n);
  if (n <= 0) {
    stoprequest = true;
    return;
  }
  const int32_t i = l.index();
  if (mode == snd__moderandom) {
    const std::vector<int32_t> rows = drawable(l);
    if (rows.empty()) {
      stoprequest = true;
      return;
    }
    std::uniform_int_distribution<size_t> pick(0, rows.size() - 1);
    l.setindex(rows[pick(st().random)]);
    startrequest = true;
  } else if (i < first) {
    l.setindex(first);
    startrequest = true;
  } else if (i < first + n - 1) {
    l.setindex(i + 1);
    startrequest = true;
  } else if (mode == snd__modeall) {
    l.setindex(first);
    startrequest = true;
  } else {
    stoprequest = true;
  }
}

void updatejump(const snd__stepcontrols& c, tbasiccontrol* jump, const snd__stepengine& e) {
  if (jump && c.setjump) c.setjump(jump, eposition(e), elength(e), espeed(e));
}

}  // namespace

void snd__setstepcontrols(const snd__stepcontrols& controls) { st().controls = controls; }
const snd__stepcontrols& snd__stepcontrolsnow() { return st().controls; }

void snd__setstepengine(bool midi, const snd__stepengine& engine) { (midi ? st().midi : st().media) = engine; }

void snd__clearstepengine(bool midi) {
  if (midi)
    st().midi = snd__midistepengine();
  else
    st().media = mediaengine();
}

const snd__stepengine& snd__stepengineof(const std::string& type) {
  return txt__lower(type) == "mid" ? st().midi : st().media;
}

std::string snd__steperror() { return st().error; }
int32_t snd__stepfailedopens() { return st().failedopens; }
void snd__stepseedrandom(uint32_t seed) { st().random.seed(seed); }

bool snd__stepreset(bool& stoprequest, bool& startrequest, bool& playing, double& pendingpercent, int32_t& pendingms,
                    int32_t& savedposition, std::string& currentfile) {
  stoprequest = startrequest = playing = false;
  pendingpercent = -1.0;
  pendingms = -1;
  savedposition = 0;
  currentfile.clear();
  stepstate& s = st();
  s.error.clear();
  s.failedopens = 0;
  s.failedrows.clear();
  s.moveon = s.startfrommoveon = false;
  return true;
}

bool snd__playliststep(const std::string& type, int32_t mode, int32_t intro, bool& stoprequest, bool& startrequest,
                       bool& playing, bool& started, double& pendingpercent, int32_t& pendingms,
                       int32_t& savedposition, std::string& currentfile, tbasiccontrol* nav, tbasiccontrol* list,
                       const std::string& /*unused*/, tbasiccontrol* jump) {
  try {
    started = false;
    stepstate& s = st();
    const snd__stepcontrols& c = s.controls;
    // Only controls of their classes count.
    if (nav && !(c.isnav && c.isnav(nav))) nav = nullptr;
    if (list && !(c.islist && c.islist(list))) list = nullptr;
    if (jump && !(c.isjump && c.isjump(jump))) jump = nullptr;
    if (!nav && !list) return true;
    steplist l{c, nav, nav ? (c.navfilelist ? c.navfilelist(nav) : nullptr) : list};
    if (l.list && !(c.islist && c.islist(l.list))) l.list = nullptr;

    const snd__stepengine& e = snd__stepengineof(type);
    if (!eready(e) || eseekpending(e)) return true;

    const int32_t limit = intro > 0 ? intro : std::numeric_limits<int32_t>::max();
    const int32_t end = std::clamp(elength(e), 0, limit);
    mode = std::clamp(mode, snd__modeonce, snd__moderandom);
    // Only the user's input in the list counts as activity: the step's own moves do not.
    tbasiccontrol* watched = nav ? nav : list;
    const bool maymove = watched->idletime() >= snd__stepidlems && !startrequest;

    // Picking another item while a file plays switches to it in this same call; names that differ
    // only in case are different files.
    if (playing && l.selected() != currentfile) startrequest = true;

    if (stoprequest) {
      savedposition = eposition(e);
      playing = startrequest = stoprequest = false;
      pendingms = -1;
      pendingpercent = -1.0;
      if (eisopen(e)) eclose(e);
      s.moveon = s.startfrommoveon = false;
      s.failedopens = 0;
      s.failedrows.clear();
    } else if (startrequest) {
      // A finished file starts again from its beginning.
      if ((mode == snd__modeonce || mode == snd__modeallonce) && !playing && eposition(e) >= end) pendingms = 0;
      // Resume where the last stop left off.
      if (!playing && pendingpercent < 0 && pendingms < 0) pendingms = savedposition;
      playing = true;
      startrequest = stoprequest = false;
      if (eisopen(e)) eclose(e);
      const std::string name = l.selected();
      if (name != currentfile) {
        currentfile = name;
        pendingms = -1;
        if (!ecanseek(e)) pendingpercent = -1.0;
      }
      if (!s.startfrommoveon) {
        s.failedopens = 0;
        s.failedrows.clear();
      }
      s.moveon = s.startfrommoveon = false;
      // A folder row (a crumb, a drive or a sub-folder: its name ends in a separator) is no file:
      // nothing is opened and nothing is reported.
      const bool isfile = !currentfile.empty() && currentfile.back() != '\\' && currentfile.back() != '/';
      if (isfile && eopen(e, currentfile)) {
        // An open plays from the start, so only a later target is sought. The engine carries a
        // seek out on its next timer turn, which comes late while the program is busy (at its
        // start above all): a seek to 0 would then restart a file already heard for a while.
        if (pendingpercent > 0)
          eseekpercent(e, pendingpercent);
        else if (pendingms > 0)
          eseek(e, pendingms);
        s.error.clear();
        s.failedopens = 0;
        s.failedrows.clear();
        started = true;
      } else {
        // Not playing; the window shows why. Modes 2 and 3 move on once the list is idle, until
        // every item of the list has failed in a row; random play until every file has failed.
        // (An empty list or a folder has nothing to open and nothing to report.)
        std::string why = e.lasterror ? e.lasterror() : std::string();
        s.error = !isfile ? std::string() : why.empty() ? "Task failed" : why;
        playing = false;
        s.failedopens++;
        s.failedrows.insert(l.index());
        if (mode == snd__moderandom)
          s.moveon = !drawable(l).empty();
        else
          s.moveon = mode >= snd__modeall && s.failedopens < l.filecount();
      }
      updatejump(c, jump, e);
      pendingms = -1;
      pendingpercent = -1.0;
    } else if (pendingms >= 0 || pendingpercent >= 0) {
      if (playing) {
        if (pendingpercent >= 0)
          eseekpercent(e, pendingpercent);
        else
          eseek(e, pendingms);
        pendingms = -1;
        pendingpercent = -1.0;
      } else {
        // The next call starts playback and then seeks.
        startrequest = true;
      }
    } else if (playing && eposition(e) >= end) {
      switch (mode) {
        case snd__modeonce:
          stoprequest = true;
          break;
        case snd__moderepeat:
          erewind(e);
          pendingms = 0;
          break;
        default:
          if (maymove) movetonext(mode, l, startrequest, stoprequest);
          break;
      }
    } else if (!playing && s.moveon && maymove) {
      s.moveon = false;
      movetonext(mode, l, startrequest, stoprequest);
      s.startfrommoveon = startrequest;
    }

    updatejump(c, jump, e);
  } catch (...) {
  }
  return true;
}
