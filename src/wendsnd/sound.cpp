// The sound unit's start and stop, its type table, and the front end over the file engines.
#include "wendsnd/sound.h"

#include <algorithm>
#include <cmath>

#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendroot/num.h"
#include "wendroot/txt.h"
#include "wendsnd/devices.h"
#include "wendsnd/mci.h"
#include "wendsnd/media.h"
#include "wendsnd/midi.h"
#include "wendsnd/midiseq.h"
#include "wendsnd/unitstate.h"
#include "wendwin/binder.h"

namespace {

// The binder's row of MFStartup: the media engine is there when it binds.
constexpr int32_t krowmfstartup = 343;

struct typerow {
  const char* ext;
  bool mci;
  bool mf;
};

// Where both flags are true, as for mp3, the media engine is tried before MCI; flac has the media
// engine alone and aiff has MCI alone. snd__filetype hands out rows by index, so inserting a row
// shifts the numbers after it, and snd__typecount must match the number of rows.
const typerow ktypes[snd__typecount] = {
    {"ac3", false, true},  {"aac", false, true},  {"adt", false, true},  {"adts", false, true},
    {"aiff", true, false}, {"aif", true, false},  {"alac", false, true}, {"amb", false, true},
    {"amr", false, true},  {"au", true, false},   {"flac", false, true}, {"mpa", false, true},
    {"mp2", true, true},   {"mp3", true, true},   {"mp4", true, true},   {"m4a", false, true},
    {"m4r", false, true},  {"oga", false, true},  {"ogg", false, true},  {"opus", false, true},
    {"snd", true, false},  {"wav", true, true},   {"wma", true, true},   {"3gp", false, true},
    {"3g2", false, true},
};

// The engine in use, nil when none is.
tsndengine* inuse() {
  // The flags decide, not the pointers, because an engine object outlives the file it played.
  // snd__open sets at most one flag.
  auto& u = snd__unit();
  if (u.mfinuse) return u.media;
  if (u.mciinuse) return u.mci;
  return nullptr;
}

void closeengines() {
  auto& u = snd__unit();
  if (u.media) u.media->close();
  if (u.mci) u.mci->close();
}

snd__midiprovider g_midiprovider = snd__midibuiltin();

}  // namespace

snd__unitstate& snd__unit() {
  static snd__unitstate u;
  return u;
}

void snd__setmidiprovider(const snd__midiprovider& provider) { g_midiprovider = provider; }
const snd__midiprovider& snd__midiprovidernow() { return g_midiprovider; }

// ---- Unit life

void snd__init() {
  // Works only from the state none: a unit that has stopped is not ready again until
  // snd__testreset gives it a fresh state.
  auto& u = snd__unit();
  if (u.state != snd__statenone) return;
  u.state = snd__statestarting;
  // A throw in here still leads to the ready state. If the binding itself throws, mfavailable
  // stays false and files go to MCI.
  try {
    u.mfavailable = win__apiready(krowmfstartup);
    snd__cleardevicestate();
    if (g_midiprovider.cleartables) g_midiprovider.cleartables();
  } catch (...) {
  }
  u.state = snd__stateready;
  snd__notewavevolumechange();  // the volume reads as the mapper's from now on
}

void snd__shutdown() {
  auto& u = snd__unit();
  if (u.state != snd__stateready) return;
  // Leaving the ready state before the frees keeps snd__media, snd__mci and snd__midi from making
  // an engine again while the old ones go.
  u.state = snd__statestopping;
  try {
    snd__releasemeters();
    obj__freeandnil(u.midi);
    obj__freeandnil(u.waveplayer);
    obj__freeandnil(u.waverecorder);
    obj__freeandnil(u.mci);
    obj__freeandnil(u.media);
  } catch (...) {
  }
  u.mfinuse = u.mciinuse = false;
  u.state = snd__statestopped;
  snd__notewavevolumechange();
}

void snd__start() {
  try {
    auto& u = snd__unit();
    if (u.started) return;
    u.started = true;
    snd__init();
  } catch (...) {
  }
}

void snd__stop() {
  try {
    auto& u = snd__unit();
    if (!u.started) return;
    u.started = false;
    snd__shutdown();
  } catch (...) {
  }
}

int32_t snd__state() { return snd__unit().state; }

void snd__testreset() {
  // The engines must be freed first: the assignment below overwrites their pointers without
  // freeing anything.
  snd__shutdown();
  snd__unit() = snd__unitstate{};
}

void snd__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    // The prefix is 8 characters long, so WENDSND.Ver leaves ver. A shorter key fails the
    // comparison, which keeps substr within the text.
    const std::string k = txt__lower(key);
    if (k.compare(0, 8, "wendsnd.") != 0) return;
    const std::string rest = k.substr(8);
    if (rest == "ver")
      value = "4.00.9930";
    else if (rest == "date")
      value = "22nov2026";
    else if (rest == "name")
      value = "Sound";
  } catch (...) {
    value.clear();
  }
}

std::string snd__unitinfo(const std::string& key) {
  std::string v;
  snd__unitinfo(key, v);
  return v;
}

bool snd__isready() { return snd__unit().state == snd__stateready; }

// Outside the ready state only engines that exist are asked: nothing is made after the unit
// stopped that no one would free.
bool snd__ready() {
  auto& u = snd__unit();
  if (u.state == snd__stateready) return true;
  if (u.mci && u.mci->loop) return true;
  return u.media && u.media->loop;
}

bool snd__mfavailable() { return snd__unit().mfavailable; }

// ---- File types

bool snd__filetype(int32_t index, std::string& ext) {
  ext.clear();
  if (index < 0 || index >= snd__typecount) return false;
  ext = ktypes[index].ext;
  return true;
}

bool snd__typeinfo(const std::string& name, bool& mciallowed, bool& mfallowed) {
  mciallowed = mfallowed = false;
  try {
    const std::string ext = io__extlower(name);
    for (const typerow& r : ktypes)
      if (txt__equalnocase(ext, r.ext)) {
        mciallowed = r.mci;
        mfallowed = r.mf;
        return true;
      }
  } catch (...) {
  }
  return false;
}

// ---- Playback

bool snd__open(const std::string& name) {
  auto& u = snd__unit();
  u.mfinuse = u.mciinuse = false;
  if (!snd__isready()) return false;
  bool ok = false;
  std::string error;
  try {
    bool mci = false, mf = false;
    if (!snd__typeinfo(name, mci, mf)) {
      snd__close();
      error = "Unknown format";
    } else {
      // For mp3 with the media engine bound, a failed open here falls through to MCI below, and
      // the whole call fails when that fails too.
      if (u.mfavailable && mf) {
        if (tme* e = snd__media(); e && e->open(name, error)) {
          u.mfinuse = true;
          u.length = e->length();
          u.keptposition = e->position();
          // The other engine is closed once this one has opened, so two files do not go on playing
          // together; one that was never made is not made for this.
          if (u.mci) u.mci->close();
          ok = true;
        }
      }
      if (!ok && mci) {
        if (tmm* e = snd__mci(); e && e->open(name, error)) {
          u.mciinuse = true;
          u.length = e->length();
          u.keptposition = e->position();
          if (u.media) u.media->close();
          ok = true;
        }
      }
      if (!ok && error.empty()) error = "Task failed";
    }
  } catch (...) {
    ok = false;
    if (error.empty()) error = "Task failed";
  }
  if (ok) {
    u.filename = name;
    u.filesize = io__filesize(name);
    u.lasterror.clear();
    return true;
  }
  // A failed open also ends the file that played before: name, size, length and position go back
  // to empty and both engines are closed below.
  u.mfinuse = u.mciinuse = false;
  u.filename.clear();
  u.filesize = 0;
  u.length = 0;
  u.keptposition = 0;
  u.lasterror = error;
  try {
    closeengines();
  } catch (...) {
  }
  return false;
}

void snd__close() {
  if (!snd__isready()) return;
  try {
    // Read while the engine is still open, since afterwards snd__position can answer only from
    // this kept value.
    snd__unit().keptposition = snd__position();
    closeengines();
  } catch (...) {
  }
}

bool snd__isplaying() {
  tsndengine* e = inuse();
  return e && e->isopen();
}

bool snd__deviceonline() {
  auto& u = snd__unit();
  try {
    if (u.mfinuse && u.media) return u.media->window() != nullptr && u.media->isopen();
    if (u.mciinuse && u.mci) return u.mci->isopen();
  } catch (...) {
  }
  return false;
}

int32_t snd__enginekind() {
  if (!snd__deviceonline()) return 0;
  auto& u = snd__unit();
  return u.mfinuse ? 2 : u.mciinuse ? 1 : 0;
}

std::string snd__enginename() {
  switch (snd__enginekind()) {
    case 1:
      return "Media Control Interface ( MCI )";
    case 2:
      return "Windows Media Foundation ( MF )";
    default:
      return std::string();
  }
}

int32_t snd__position() {
  if (!snd__isready()) return 0;
  try {
    auto& u = snd__unit();
    tsndengine* e = inuse();
    // While an open or a seek is pending, the kept target stands in for the engine's position. It
    // is held within the length: a target of 5000 in a file of 3000 reads as 3000.
    if (e && e->isopen() && !snd__seekpending()) return e->position();
    return std::clamp(u.keptposition, 0, std::max(u.length, 0));
  } catch (...) {
    return 0;
  }
}

bool snd__seek(int32_t ms) {
  if (!snd__isready()) return false;
  // Only the lower end is held here; a target past the end is kept as given and cut down when
  // snd__position answers from it.
  const int32_t v = std::max(ms, 0);
  if (tsndengine* e = inuse()) e->seek(v);
  snd__unit().keptposition = v;
  return true;
}

bool snd__seekpercent(double percent) {
  if (!snd__isready()) return false;
  auto& u = snd__unit();
  double p = percent;
  if (!(p >= 0)) p = 0;  // below 0 or not a number
  if (p > 100) p = 100;
  int32_t target = 0;
  if (u.mfinuse || u.mciinuse) {
    // With a length of 200000 and 25 percent, the product 5000000 divided by 100 gives 50000. At
    // 100 percent the result 200000 is cut to 199999, the last millisecond. With no engine in use
    // the target stays 0.
    const int64_t whole = num__round64((long double)p * u.length) / 100;
    target = (int32_t)std::clamp<int64_t>(whole, 0, std::max(u.length - 1, 0));
  }
  target = std::max(target, 0);
  if (tsndengine* e = inuse()) e->seek(target);
  u.keptposition = target;
  return true;
}

int32_t snd__length() { return snd__isready() ? snd__unit().length : 0; }
int64_t snd__filesize() { return snd__unit().filesize; }

bool snd__seekpending() {
  tsndengine* e = inuse();
  // An open under way counts as a pending seek, so snd__position does not ask an engine that is
  // still opening.
  return e && (e->busyopening() || e->seekpending());
}

bool snd__medianotbusy() {
  tsndengine* e = inuse();
  return e ? !e->busyopening() : snd__isready();
}

bool snd__mediacanseek() { return true; }

// Each call asks the sequencer to stop again and then tells whether it has closed, so it can be
// polled. No sequencer, or a failure, counts as idle, so a caller that waits is not held up.
bool snd__midiidle() {
  try {
    tsndmidi* m = snd__unit().midi;
    if (!m) return true;
    m->requeststop();
    return m->isclosed();
  } catch (...) {
    return true;
  }
}

std::string snd__filename() { return snd__unit().filename; }
std::string snd__lasterror() { return snd__unit().lasterror; }

// ---- Engines

tme* snd__media() {
  auto& u = snd__unit();
  if (!u.media && u.state == snd__stateready) u.media = obj__make<tme>();
  return u.media;
}

tmm* snd__mci() {
  auto& u = snd__unit();
  if (!u.mci && u.state == snd__stateready) u.mci = obj__make<tmm>();
  return u.mci;
}

tsndmidi* snd__midi() {
  auto& u = snd__unit();
  // A provider that throws or returns nil leaves the slot empty, so the next call tries again.
  if (!u.midi && u.state == snd__stateready && g_midiprovider.make) {
    try {
      u.midi = g_midiprovider.make();
    } catch (...) {
      u.midi = nullptr;
    }
  }
  return u.midi;
}

tme* snd__mediaifany() { return snd__unit().media; }
tmm* snd__mciifany() { return snd__unit().mci; }
tsndmidi* snd__midiifany() { return snd__unit().midi; }

// ---- Hidden-window hooks

LRESULT snd__onmediaevent(UINT, WPARAM wparam, LPARAM) {
  try {
    if (snd__unit().media) snd__mediaevent(wparam);
  } catch (...) {
  }
  return 0;
}

LRESULT snd__onmcinotify(UINT, WPARAM wparam, LPARAM) {
  try {
    if (snd__unit().mci) snd__mcinotify(wparam);
  } catch (...) {
  }
  return 0;
}

LRESULT snd__onwavemessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  try {
    // The slot holds the base type, so the cast yields nil for an empty slot or another class and
    // the message is ignored. wparam carries the wave message and lparam its header.
    if (auto* p = dynamic_cast<tsndwaveplayer*>(snd__unit().waveplayer))
      snd__wavemessage(p, (UINT)wparam, reinterpret_cast<WAVEHDR*>(lparam));
  } catch (...) {
  }
  (void)msg;
  return 0;
}
