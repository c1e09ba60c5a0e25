// The sequencer's playback: ports, the worker thread, the 20 ms GUI tick, the song clock, sending
// events and resets, and the front end's MIDI routines. See midiseq.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "wendgui/timers.h"
#include "wendio/files.h"
#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/shell.h"
#include "wendshell/threads.h"
#include "wendsnd/devices.h"
#include "wendsnd/midiseq.h"
#include "wendsnd/sound.h"
#include "wendwin/wendwin.h"

namespace {

constexpr int64_t kidlems = 86'400'000;    // ports unused this long are reopened before playing
constexpr int64_t kkeepalivems = 5'000;    // ports close this long after the last activity
constexpr int64_t kretryms = 5'000;        // a failed open waits this long before the next
constexpr int32_t klyricbytes = 30'000;
constexpr int32_t kresetpause = 1'000;     // a reset rests 20 ms after this many messages

// Controllers of a port reset, per channel, with their resting values: sound off, notes off, reset
// controllers, volume, balance, pan, the fine parts of volume, balance and pan, then the pedals.
constexpr uint8_t kresetcontrollers[][2] = {{123, 0}, {120, 0}, {121, 0}, {7, 64},  {8, 64},  {10, 64}, {39, 64}, {40, 64},
                                            {42, 64}, {64, 0},  {65, 0},  {66, 0},  {67, 0},  {68, 0},  {69, 0}};

}  // namespace

// ---- Ports

bool snd__midiopenport(int32_t device, HMIDIOUT& handle) {
  // Cleared before the attempt, so a failed open leaves null, which the other routines read as a
  // closed port.
  handle = nullptr;
  HMIDIOUT h = nullptr;
  const UINT id = device < 0 ? (UINT)MIDI_MAPPER : (UINT)device;
  if (win____midiOutOpen(&h, id, 0, 0, 0) != MMSYSERR_NOERROR || !h) return false;
  handle = h;
  track__add(snd__trackmidiopen, 1);
  return true;
}

bool snd__midicloseport(HMIDIOUT& handle) {
  if (!handle) return false;
  // The usage count falls only when the device reports a successful close, but the handle is
  // forgotten either way, so nothing can use it again.
  const bool ok = win____midiOutClose(handle) == MMSYSERR_NOERROR;
  if (ok) track__add(snd__trackmidiopen, -1);
  handle = nullptr;
  return ok;
}

bool snd__midishortmsg(HMIDIOUT handle, uint8_t status, uint8_t data1, uint8_t data2, uint8_t extra) {
  if (!handle) return false;
  // The status goes in the lowest byte: note-on 0x90, note 60 (0x3C), velocity 100 (0x64) and
  // extra 0 make 0x00643C90.
  const DWORD msg = (DWORD)status | (DWORD)data1 << 8 | (DWORD)data2 << 16 | (DWORD)extra << 24;
  if (win____midiOutShortMsg(handle, msg) != MMSYSERR_NOERROR) return false;
  auto& t = snd__midiunit();
  ++t.sent;
  ++t.played;
  // A reset under way paces itself, so a slow device's input buffer is not flooded.
  if (t.resetmessages.load() >= 0 && ++t.resetmessages % kresetpause == 0) win____Sleep(20);
  return true;
}

// Sends 15 controllers and one program change on each of 16 channels, 256 messages a port. With
// ten ports open, allnotesoff therefore sends 2,560 and rests twice, after messages 1,000 and
// 2,000.
void snd__midiresetport(HMIDIOUT handle) {
  if (!handle) return;
  auto& t = snd__midiunit();
  for (uint8_t ch = 0; ch < 16; ++ch)
    for (const auto& c : kresetcontrollers) snd__midishortmsg(handle, (uint8_t)(0xB0 | ch), c[0], c[1]);
  for (uint8_t ch = 0; ch < 16; ++ch) {
    snd__midishortmsg(handle, (uint8_t)(0xC0 | ch), 0, 0);
    t.channelprogram[ch] = -1;
  }
  ++t.resets;
  snd__clearnotes();
}

void snd__midiprobe() {
  if (win____midiOutGetNumDevs() == 0) return;
  HMIDIOUT h = nullptr;
  if (snd__midiopenport(0, h)) snd__midicloseport(h);
}

// ---- Object life

void tbasicmidi::create() {
  tobjectex::create();
  if (classis("tbasicmidi")) track__add(snd__trackmidi, 1);
  snd__midiprobe();
  lyrictext = str__newsize(klyricbytes);
  lyricindex = str__newsize(klyricbytes);
  if (lyrictext) lyrictext->clear();
  if (lyricindex) lyricindex->clear();
  filedata = str__new();
  memorydata = str__new();
  clear();
  // One day ahead, so that a play within the first day opens ports only where none are open
  // instead of forcing a reopen.
  idledeadline = time__ms64() + kidlems;
  defaultports();
  // The stored MIDI volume scales velocities; it follows the device from here on.
  snd__midivolume();
  storedvolume = snd__midivolumestored();
  gui__timeradd(this, 20, gui__timerproc::bind<&tbasicmidi::tick>(this));
  // Made last, because its thread works on the song store and the ports, which must hold their
  // starting values by then.
  worker = obj__make<tbasictimer2>(tdelegate<void(tobjectex*)>::bind<&tbasicmidi::threadstart>(this),
                                   tdelegate<void(tobjectex*)>::bind<&tbasicmidi::threadtick>(this),
                                   tdelegate<void(tobjectex*)>::bind<&tbasicmidi::threadstop>(this),
                                   tdelegate<void(tobjectex*, int32_t, int32_t&, bool)>::bind<&tbasicmidi::oncommand>(this));
  if (worker) worker->resume();
}

void tbasicmidi::destroy() {
  try {
    // The thread ends before anything it uses is taken away: a worker still running could send to
    // a closed port or read a freed track.
    if (worker) worker->stopthread();
    gui__timerremove(this, gui__timerproc::bind<&tbasicmidi::tick>(this));
    obj__freeandnil(worker);
    playing = false;
    // Ports left open would keep their devices (and sounding notes) after the sequencer is gone.
    closeports();
    length = 0;
    untrimmedlength = 0;
    for (auto& t : tracks) str__free(t);
    str__free(lyrictext);
    str__free(lyricindex);
    str__free(filedata);
    str__free(memorydata);
  } catch (...) {
  }
  if (classis("tbasicmidi")) track__add(snd__trackmidi, -1);
  tobjectex::destroy();
}

// The flag makes a second pause harmless, but pauses are not counted: the first resume ends them
// all. A caller that may run inside another's pause has to remember the earlier state, as open
// does.
void tbasicmidi::pauseworker() {
  if (worker && !paused) worker->pause();
  paused = true;
}

void tbasicmidi::resumeworker() {
  if (!paused) return;
  // At the very start of a song the velocity ramp is skipped, so the first notes sound at full
  // strength although the reset before them set the ramp to 20.
  if (position() < 1) ramp = 100;
  if (worker) worker->resume();
  paused = false;
}

// ---- The sound unit's seam

int32_t tbasicmidi::transpose() { return pendingtranspose != none ? pendingtranspose : transposevalue; }

bool tbasicmidi::settranspose(int32_t semitones) {
  // Held until the next tick, while transpose() already reports it. The marker for no request,
  // -999, lies outside the clamped range and cannot be mistaken for a value.
  pendingtranspose = std::clamp(semitones, -127, 127);
  return true;
}

bool tbasicmidi::requeststop() {
  unitstop = true;
  return true;
}

// Needs a tick after requeststop: that pass clears the playing flag and closes the ports, even
// when they are meant to stay open.
bool tbasicmidi::isclosed() { return unitstop && !playing && noports(); }

// ---- Requests

bool tbasicmidi::seek(int32_t ms) {
  // With no song the length is 0 and every seek becomes 0. A second seek before the next tick
  // replaces the first.
  pendingseek = std::clamp(ms, 0, std::max(length, 0));
  return true;
}

bool tbasicmidi::seekpercent(double percent) {
  pendingpercent = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
  return true;
}

bool tbasicmidi::setdevice(int32_t device) {
  // Every device at once (-2) stays possible here; the front end offers the mapper and 0..9.
  requesteddevice = std::clamp(device, -2, snd__midiportmax - 1);
  return true;
}

// Stores the values as given; the tick limits them to 10..1000 when it takes them over.
bool tbasicmidi::settempo(int32_t a, int32_t b) {
  if (a != -1) pendingtempoa = a;
  if (b != -1) pendingtempob = b;
  return true;
}

bool tbasicmidi::setmastervolume(int32_t v1, int32_t v2) {
  if (v1 != -1) pendingmaster1 = v1;
  if (v2 != -1) pendingmaster2 = v2;
  return true;
}

bool tbasicmidi::open(const std::string& name) {
  filename = name;
  // Stands as the answer for every failure below that sets no text of its own, and is emptied only
  // once a song has been taken.
  lasterror = "Task failed";
  if (!filedata) return false;
  // Read now, so that the answer tells whether the file gives a song. Real songs are a few
  // megabytes; a larger file is refused before any of it is held.
  std::string error;
  int64_t size = 0, at = 0;
  double date = 0;
  filedata->clear();
  bool read = false;
  if (!io__fileexists(name))
    lasterror = "File not found";
  else
    read = io__readfilerange(name, filedata, error, size, at, snd__midimaxfile, date) && size <= snd__midimaxfile;
  // The song is read into the store with the worker paused, as the tick changes it.
  const bool waspaused = paused;
  pauseworker();
  bool song = false;
  if (read) {
    song = takesong();
  } else {
    // A failed read also gives up the song held before, so a refused open never leaves the old one
    // playing.
    filedata->clear();
    dropsong();
  }
  if (!waspaused) resumeworker();
  if (song) lasterror.clear();
  return song;
}

void tbasicmidi::dropsong() {
  // Nothing is kept to play, a song that was playing falls silent, and no play is asked, so no
  // port opens for it.
  clear();
  playrequest = false;
  reloadrequest = 0;
  if (playing) {
    playing = false;
    command(5);
  }
}

bool tbasicmidi::takesong() {
  keepalive();
  load(trim);
  reloadrequest = 0;
  if (length <= 0) {
    dropsong();
    return false;
  }
  keepalive();
  // The clock is set first and the position derived from it, because flush replays everything
  // before the position. One left over from the last song would send controllers from the middle
  // of the new one.
  setclock(0);
  updateposition();
  flush();
  keepalive();
  // Playing does not start here: the next tick takes this request, opens the ports and sets the
  // playing flag.
  playrequest = true;
  gui__boostpriority();
  return true;
}

bool tbasicmidi::stop() {
  if (isplaying()) stoprequest = true;
  return true;
}

void tbasicmidi::restart() {
  // closeports moves the deadline a day on, so this does not repeat at each call. Command 1 opens
  // ports again only while playing or when they are to stay open; otherwise they remain closed.
  if (time__ms64() > idledeadline && hasports()) command(1);
}

// ---- Queries

int32_t tbasicmidi::position() const { return std::clamp(pos.load(), 0, std::max(length, 0)); }

bool tbasicmidi::pending() const {
  // A song just read waits for the tick to start it: its play request counts as its load.
  return playrequest || pendingseek >= 0 || pendingpercent >= 0.0 || pendingmarker >= 0 || requesteddevice != none ||
         reloadrequest != 0 || memoryrequest || pendingtempoa >= 0 || pendingtempob >= 0;
}

int32_t tbasicmidi::openportcount() const {
  int32_t n = 0;
  for (const auto& p : ports) n += p.handle != nullptr;
  return n;
}

bool tbasicmidi::devicelistchanged(bool store) {
  // The first list read into an empty one is no change, so start-up does not reopen ports. The
  // call stands first in the condition below, so it is made whatever this flag says.
  const bool had = !devicelist.empty();
  return snd__mididevicelist(devicelist, store) && had;
}

// ---- Port settings

bool tbasicmidi::setport(int32_t port, int32_t offset, int32_t volume, const uint8_t* enables) {
  if (port < 0 || port >= snd__midiportmax) return false;
  // The worker reads these settings while sending, so they change only under its lock. A null
  // enables pointer leaves the channel flags as they are.
  if (worker) worker->lock();
  tmidiport& p = ports[port];
  p.offset = std::clamp(offset, -500, 500);
  p.volume = std::clamp(volume, 0, 200);
  if (enables) std::memcpy(p.enabled, enables, sizeof p.enabled);
  if (worker) worker->unlock();
  ++snd__midiunit().played;
  return true;
}

void tbasicmidi::defaultport(int32_t port) {
  static const uint8_t all[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  setport(port, 0, 100, all);
}

void tbasicmidi::defaultports() {
  for (int32_t i = 0; i < snd__midiportmax; ++i) defaultport(i);
}

// ---- Commands

bool tbasicmidi::command(int32_t code) {
  // Without a worker, as before it is made or after it is freed, the command runs directly and
  // unlocked.
  if (worker) return worker->command(1, code, false);
  int32_t result = 0;
  oncommand(this, code, result, false);
  return true;
}

void tbasicmidi::oncommand(tobjectex*, int32_t code, int32_t& result, bool) {
  result = 0;
  try {
    // Three commands open ports: 1 closes them first to get fresh handles, 4 opens only if ports
    // are wanted and none is open, and 3 leaves that check to its caller.
    switch (code) {
      case 1:
        if (hasports()) closeports();
        reopen();
        break;
      case 2: closeports(); break;
      case 3: reopennow(); break;
      case 4: reopen(); break;
      case 5: allnotesoff(); break;
      case 6: senddue(); break;
      default: break;
    }
  } catch (...) {
  }
}

void tbasicmidi::reopen() {
  if ((keepportsopen || playing) && noports()) reopennow();
}

// The reset follows the opening, so that new ports begin with known controllers. The keep-alive is
// renewed at the end because opening and the rests of a reset use up part of its 5 seconds.
void tbasicmidi::reopennow() {
  keepalive();
  openports();
  allnotesoff();
  keepalive();
}

void tbasicmidi::openports() {
  const int64_t now = time__ms64();
  // Only the device tried last has to wait. After a failure at 10,000 ms it is not tried again
  // before 15,000, while another choice is tried at once.
  if (chosendevice == lastopened && now < time__keepnear(retryat, now, kretryms)) return;
  lastopened = chosendevice;
  if (chosendevice == -2) {
    // With all devices chosen, device i takes slot i, and slots already open are kept.
    const int32_t n = (int32_t)std::min<UINT>(win____midiOutGetNumDevs(), snd__midiportmax);
    for (int32_t i = 0; i < n; ++i)
      if (!ports[i].handle) snd__midiopenport(i, ports[i].handle);
  }
  // A single output goes into slot 0 whatever its number. If all devices were chosen and none
  // opened, max(-2, -1) gives -1 and the MIDI mapper serves instead.
  if (chosendevice != -2 || noports())
    if (!ports[0].handle) snd__midiopenport(std::max(chosendevice, -1), ports[0].handle);
  retryat = noports() ? now + kretryms : 0;
}

void tbasicmidi::closeports() {
  for (auto& p : ports) {
    if (!p.handle) continue;
    // Turns off notes still sounding on the device, which could otherwise hang once the port is
    // gone.
    win____midiOutReset(p.handle);
    snd__midicloseport(p.handle);
  }
  idledeadline = time__ms64() + kidlems;
}

void tbasicmidi::allnotesoff() {
  // Notes come back gradually after a reset: the tick adds 25 a pass, so velocities are scaled by
  // 20, 45, 70, 95 and then 100 percent.
  ramp = 20;
  auto& t = snd__midiunit();
  // From 0 upwards the messages are counted and paced across all ports together; -1 afterwards
  // turns the pacing off for normal playing.
  t.resetmessages = 0;
  for (auto& p : ports)
    if (p.handle) snd__midiresetport(p.handle);
  t.resetmessages = -1;
}

void tbasicmidi::keepalive() { keepalivedeadline = time__ms64() + kkeepalivems; }

// Brings the ports to the state they would have had if the song had been played up to the
// position. After a seek to 60,000 ms a program change at 0 is sent again, a note at 30,000 is
// skipped, and an event at exactly 60,000 is left for the worker. Needs the worker paused, as both
// use the cursors and the resending flag.
void tbasicmidi::flush() {
  keepalive();
  resending = true;
  // Must come before the replay, since the reset would overwrite the controllers and programs just
  // restored.
  command(5);
  if (trackcount > 0)
    for (auto& c : cursors) std::fill(std::begin(c), std::end(c), 0);
  command(6);
  resending = false;
}

// Sends each track's events up to the position, on every open port in use. It relies on each track
// being in time order, as it stops at the first event not yet due.
void tbasicmidi::senddue() {
  if (unitstop || trackcount <= 0) return;
  const bool all = chosendevice == -2;
  const int32_t used = all ? snd__midiportmax : 1;
  bool any = false;
  for (int32_t p = 0; p < used; ++p) any = any || ports[p].handle;
  if (!any) return;
  auto& unit = snd__midiunit();
  const int32_t r = std::clamp(ramp, 0, 100);
  // Three percentages multiplied: a stored volume of 50 with masters 200 and 100 gives 50 * 200 *
  // 100 / 10000 = 100. The cap keeps the result within 200.
  const int32_t master =
      std::min<int32_t>((int32_t)((int64_t)std::clamp(storedvolume, 0, 200) * master1 * master2 / 10000), 200);
  int32_t portvolume[snd__midiportmax];
  // A port's own volume counts only when all devices play: master 100 on a port at 50 gives 50.
  for (int32_t p = 0; p < used; ++p)
    portvolume[p] = all ? std::clamp((int32_t)(master * ports[p].volume / 100.0), 0, 200) : master;
  // Read once, so that all tracks and ports are sent up to the same moment.
  const int32_t now = pos.load();
  const int32_t last = std::min(trackcount, snd__miditrackmax);
  for (int32_t t = 0; t < last; ++t) {
    for (int32_t p = 0; p < used; ++p) {
      tmidiport& port = ports[p];
      if (!port.handle) continue;
      // Each port has its own place in each track because offsets differ: with an offset of 200,
      // an event at 1,000 ms is due at 1,200.
      int32_t& cursor = cursors[p][t];
      int32_t ms;
      uint8_t status, d1, d2, extra;
      while (cursor < counts[t] && event(t, cursor, ms, status, d1, d2, extra)) {
        const int64_t due = (int64_t)ms + port.offset;
        if (due > now || (resending && due == now)) break;
        ++cursor;
        const bool note = status >= 0x80 && status <= 0x9F;
        // The reset has already silenced everything, so neither note-ons nor note-offs are needed
        // in a replay.
        if (resending && note) continue;
        // System and meta events (the end-of-track marker among them) are no short messages: a
        // synthesizer reads 0xFF as a system reset.
        if (status >= 0xF0) continue;
        // Velocity 0 is left alone because a note-on with it means note-off. For the same reason a
        // scaled velocity stays at 1 or more unless the channel volume is below 1. Channel 100,
        // port 50 and ramp 45 turn velocity 100 into 22.
        if (note && d2 > 0) {
          const int32_t cv = unit.channelvolume[status & 0x0F];
          if (portvolume[p] != 100 || r != 100 || cv != 100) {
            if (cv < 1)
              d2 = 0;
            else
              d2 = (uint8_t)std::clamp((int32_t)(std::abs(cv) * 0.01 * d2 * portvolume[p] * 0.01 * r * 0.01), 1, 127);
          }
        }
        // Transpose moves every note (and its key pressure) by the chosen semitones.
        if (status >= 0x80 && status <= 0xAF && transposevalue != 0)
          d1 = (uint8_t)std::clamp((int32_t)d1 + transposevalue, 0, 127);
        // The cursor has already moved on, so a refused message is dropped, not repeated. The
        // remaining events wait for the next pass.
        if (!snd__midishortmsg(port.handle, status, d1, d2, extra)) return;
      }
    }
  }
}

// ---- Song clock

void tbasicmidi::setclock(int32_t ms) {
  const int64_t p = std::clamp(ms, 0, std::max(length, 0));
  const int64_t speed = (int64_t)std::clamp(tempoa, 10, 1000) * std::clamp(tempob, 10, 1000) / 100;
  clockbase = time__ms64() - p * 100 / std::max<int64_t>(speed, 1);
}

void tbasicmidi::updateposition() {
  const int64_t elapsed = time__ms64() - clockbase;
  const int64_t p = (tempoa > 0 || tempob > 0) ? elapsed * ((int64_t)tempob * tempoa / 100) / 100 : elapsed;
  // The position stops exactly at the length, which is how the tick recognises the end of the
  // song.
  pos = (int32_t)std::clamp<int64_t>(p, 0, std::max(length, 0));
}

// ---- Worker

void tbasicmidi::threadstart(tobjectex*) {
  // The thread starts with no port held; ports open later, when a play or the keep-open setting
  // calls for them.
  allnotesoff();
  closeports();
}

void tbasicmidi::threadtick(tobjectex*) {
  if (playing && !unitstop) {
    updateposition();
    senddue();
  }
}

void tbasicmidi::threadstop(tobjectex*) {}

// ---- GUI tick

void tbasicmidi::tick(tobjectex*) {
  // A tick entered while another is still at work returns at once, so no request is carried out
  // twice.
  if (intick) return;
  intick = true;
  try {
    const int64_t now = time__ms64();
    // Taken once, so that a stop request arriving midway cannot split the pass between two
    // answers.
    const bool stopping = unitstop;
    // The stored due times are kept within their periods of the clock (time__keepnear), so a clock
    // that stepped back holds none of this work back by more than that.
    if (now >= time__keepnear(nextwork, now, 100) || stopping) {
      pauseworker();
      storedvolume = snd__midivolumestored();
      if (!stopping) ramp = std::min(ramp + 25, 100);
      // A song handed over in memory (one from a file is read when it is opened).
      if (memoryrequest) {
        filedata->clear();
        std::swap(filedata, memorydata);
        memorydata->clear();
        memoryrequest = false;
        takesong();
      }
      // Brought up to date first, because the changes below keep this position and replay up to
      // it.
      if (playing && length > 0 && hasports()) updateposition();
      if (reloadrequest == 2 || reloadrequest == 3) {
        // Both values read the song again from its start; only 3 also asks for it to play.
        if (reloadrequest == 3) playrequest = true;
        reloadrequest = 0;
        load(trim);
        setclock(0);
        flush();
      }
      if (pendingtempoa >= 0 || pendingtempob >= 0) {
        const int32_t a = pendingtempoa >= 0 ? std::clamp(pendingtempoa, 10, 1000) : tempoa;
        const int32_t b = pendingtempob >= 0 ? std::clamp(pendingtempob, 10, 1000) : tempob;
        pendingtempoa = pendingtempob = -1;
        if (a != tempoa || b != tempob) {
          // The clock must be set again from the old position. Otherwise 10,000 ms elapsed at
          // speed 100 would read as 20,000 at speed 200.
          const int32_t at = position();
          tempoa = a;
          tempob = b;
          setclock(at);
          updateposition();
          flush();
        }
      }
      if (pendingtranspose != none) {
        const int32_t t = std::clamp(pendingtranspose, -127, 127);
        pendingtranspose = none;
        if (t != transposevalue) {
          transposevalue = t;
          // Notes already sounding were started at the old pitch, and their note-offs would now
          // name other notes. The reset inside flush ends them.
          flush();
        }
      }
      if (pendingpercent >= 0.0) {
        // A percentage replaces a plain seek waiting in the same pass. 50 percent of 180,000 ms is
        // 90,000, and 100 percent stops 1 ms short, so that the end check below does not act on
        // it.
        pendingseek = std::clamp((int32_t)(pendingpercent * length / 100), 0, std::max(length - 1, 0));
        pendingpercent = -1.0;
      }
      // Seek, marker and device changes share one flush, so the ports are reset and replayed once
      // for all of them.
      bool reflush = false;
      if (pendingseek >= 0) {
        if (pendingseek != position()) {
          setclock(pendingseek);
          updateposition();
          reflush = true;
        }
        pendingseek = -1;
      }
      if (pendingmarker >= 0) {
        marker = pendingmarker;
        pendingmarker = -1;
        reflush = true;
      }
      if (requesteddevice != none) {
        const int32_t d = requesteddevice;
        requesteddevice = none;
        if (d >= -2 && d != chosendevice) {
          // Reopening ports takes time while the clock runs on; setting it back to this position
          // keeps that part of the song from being passed over.
          const int32_t at = position();
          chosendevice = d;
          command(1);
          setclock(at);
          reflush = true;
        }
      }
      if (reflush) flush();
      // Stop is handled before play, so when both are waiting the song ends up playing.
      if (stoprequest || stopping) {
        stoprequest = false;
        playing = false;
        command(5);
      }
      if (playrequest && !stopping) {
        playrequest = false;
        playing = true;
        keepalive();
        // Ports past the idle deadline are closed and opened afresh; otherwise they are opened
        // only if none is open.
        command(time__ms64() > idledeadline ? 1 : 4);
        // Set after the opening, so that the time it took does not count as song time.
        setclock(position());
        flush();
      }
      if (pendingmaster1 >= 0) master1 = std::clamp(pendingmaster1, 0, 200);
      if (pendingmaster2 >= 0) master2 = std::clamp(pendingmaster2, 0, 200);
      pendingmaster1 = pendingmaster2 = -1;
      if (!playing && hasports() && (stopping || !keepportsopen)) {
        const int64_t t = time__ms64();
        // Ports outlive the music by the keep-alive time, so a song started soon after finds them
        // open. At the unit's end they close without waiting.
        if (stopping || t > time__keepnear(keepalivedeadline, t, kkeepalivems)) command(2);
      }
      // Reached on every pass while no port opens, but openports itself limits the attempts to one
      // in 5 seconds for the same device.
      if (!stopping && (keepportsopen || playing) && noports()) command(3);
      // With neither flag set the song stays open at its end, still counted as playing, with the
      // position held at the length.
      if (length > 0 && position() >= length && !pending()) {
        if (loopatend) {
          setclock(0);
          updateposition();
          flush();
        } else if (stopatend) {
          playing = false;
          command(5);
        }
      }
      if (playing) {
        keepalive();
        gui__boostpriority();
      }
      // While the application is busy the next 20 ms tick works again; otherwise passes are 100 ms
      // apart.
      nextwork = app__isbusy() ? now : now + 100;
      resumeworker();
    }
    if (now >= time__keepnear(nextsecond, now, 1000)) {
      nextsecond = now + 1000;
      auto& unit = snd__midiunit();
      // Averages the old rate with four times the messages of the last second: a steady 100 a
      // second gives 200, 300, 350 and so on towards 400. The exchange reads and clears in one
      // step, so no message the worker counts is lost.
      msgrate = (int32_t)((msgrate + unit.sent.exchange(0) * 4) / 2);
      pauseworker();
      // Without ports there is nothing to go stale, so the deadline keeps moving. A playing song
      // is left alone, as a reopen would interrupt it.
      if (noports())
        idledeadline = now + kidlems;
      else if (!playing)
        restart();
      // Device numbers may have shifted, so the ports are reopened, and the replay gives the new
      // ones the song's programs and controllers.
      if (devicelistchanged(true) && hasports()) {
        command(1);
        flush();
      }
      resumeworker();
    }
  } catch (...) {
    // A failed pass must still release the worker, or it would stay paused and the song silent.
    // Resuming can itself fail, and the reentry flag below has to be cleared even then.
    try {
      resumeworker();
    } catch (...) {
    }
  }
  intick = false;
}

// ---- Front end

tbasicmidi* snd__midiengine() {
  if (!snd__isready()) return nullptr;
  // Null when the provider made a sequencer of another class; the routines below then answer as
  // with no engine.
  return dynamic_cast<tbasicmidi*>(snd__midi());
}

bool snd__midiopen(const std::string& filename) {
  tbasicmidi* m = snd__midiengine();
  return m && m->open(filename);
}
std::string snd__midilasterror() {
  tbasicmidi* m = snd__midiengine();
  return m ? m->lasterror : std::string("Task failed");
}
bool snd__midiready() {
  tbasicmidi* m = snd__midiengine();
  return m && m->ready();
}
bool snd__midipending() {
  tbasicmidi* m = snd__midiengine();
  return m && m->pending();
}
bool snd__midiisopen() {
  tbasicmidi* m = snd__midiengine();
  // Tells whether a song is playing, not whether one is loaded: just after an open it is still
  // false, and snd__midipending is true until the tick starts the song.
  return m && m->playing.load();
}
bool snd__midistop() {
  tbasicmidi* m = snd__midiengine();
  return m && m->stop();
}
int32_t snd__midiposition() {
  tbasicmidi* m = snd__midiengine();
  return m ? m->position() : 0;
}
int32_t snd__midilength() {
  tbasicmidi* m = snd__midiengine();
  return m ? m->length : 0;
}
bool snd__midiseek(int32_t ms) {
  tbasicmidi* m = snd__midiengine();
  return m && m->seek(ms);
}
bool snd__midiseekpercent(double percent) {
  tbasicmidi* m = snd__midiengine();
  return m && m->seekpercent(percent);
}
bool snd__midirewind() {
  tbasicmidi* m = snd__midiengine();
  if (!m) return false;
  m->restart();
  return true;
}
bool snd__midicanseek() { return true; }
int32_t snd__miditempo() {
  tbasicmidi* m = snd__midiengine();
  return m ? m->tempoa : 0;
}

// ---- What the sound unit and the playlist step reach

snd__midiprovider snd__midibuiltin() {
  snd__midiprovider p;
  p.make = []() -> tsndmidi* { return obj__make<tbasicmidi>(); };
  p.cleartables = [] { snd__clearmiditables(); };
  return p;
}

snd__stepengine snd__midistepengine() {
  snd__stepengine e;
  e.ready = [] { return snd__midiready(); };
  e.length = [] { return snd__midilength(); };
  e.speed = [] {
    tbasicmidi* m = snd__midiengine();
    // The two tempos as one percentage, 100 and 150 giving 150; without an engine, normal speed.
    return m ? m->tempoa * m->tempob / 100 : int32_t{100};
  };
  e.canseek = [] { return snd__midicanseek(); };
  e.position = [] { return snd__midiposition(); };
  e.seek = [](int32_t ms) { return snd__midiseek(ms); };
  e.rewind = [] { return snd__midirewind(); };
  e.seekpercent = [](double p) { return snd__midiseekpercent(p); };
  e.seekpending = [] { return snd__midipending(); };
  e.isopen = [] { return snd__midiisopen(); };
  e.open = [](const std::string& name) { return snd__midiopen(name); };
  // Only asks for a stop; the tick silences the song and closes the ports later.
  e.close = [] { return snd__midistop(); };
  e.lasterror = [] { return snd__midilasterror(); };
  return e;
}
