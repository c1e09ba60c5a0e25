// The MCI engine `tmm`.
#include "wendsnd/mci.h"

#include <algorithm>
#include <cstring>

#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendwin/wendwin.h"

namespace {

// Bounds the length polling in load to five seconds. The deadline is looked at after each query,
// so at least one query is always made.
constexpr int64_t kwaitms = 5000;

// A status answer as milliseconds: never below 0, never beyond the 32-bit range.
int32_t asms(DWORD_PTR v) { return (int32_t)std::min<DWORD_PTR>(v, 2147483647); }

}  // namespace

// An exception from the call comes back as a non-zero code, so callers need only compare with 0
// and no exception leaves here.
MCIERROR snd__mcisend(MCIDEVICEID device, UINT msg, DWORD flags, void* params) {
  try {
    return win____mciSendCommandA(device, msg, (DWORD_PTR)flags, reinterpret_cast<DWORD_PTR>(params));
  } catch (...) {
    return MCIERR_INTERNAL;
  }
}

void snd__mcizero(MCI_STATUS_PARMS& record) { std::memset(&record, 0, sizeof record); }

// MCI_TRACK makes the device read dwTrack; without it the answer would cover the whole medium. A
// failed query gives 0, which load takes as "not known yet" and asks again.
int32_t snd__mcilength(MCIDEVICEID device, int32_t track) {
  MCI_STATUS_PARMS p;
  snd__mcizero(p);
  p.dwItem = MCI_STATUS_LENGTH;
  p.dwTrack = (DWORD)track;
  if (snd__mcisend(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &p) != 0) return 0;
  return asms(p.dwReturn);
}

bool snd__mcifailed(MCIERROR result, std::string& error) {
  if (result == 0) return false;
  error = "Task failed";
  return true;
}

void snd__mcinotify(WPARAM) {}

// The fields get their resting values before the timer starts, so a tick never meets an unset
// device or pending seek.
void tmm::create() {
  tobjectex::create();
  track = 1;
  state = closed;
  device = 0;
  name.clear();
  playing = false;
  pendingseek = -1;
  trackstart = 0;
  cdtrack = false;
  std::memset(&playparams, 0, sizeof playparams);
  std::memset(&seekparams, 0, sizeof seekparams);
  starttimer();
  if (classis("tmm")) track__add(snd__trackengine, 1);
}

void tmm::destroy() {
  try {
    // The timer stops before the device closes, so no tick can send a seek to a device that is
    // going away.
    stoptimer();
    close();
    if (classis("tmm")) track__add(snd__trackengine, -1);
  } catch (...) {
  }
  tobjectex::destroy();
}

// Works only in the opening state. The error text is preset and stays set on success, so callers
// must go by the result.
bool tmm::opendevice(std::string& error) {
  error = "Unexpected error";
  if (state != opening) return false;
  MCI_OPEN_PARMSA p;
  std::memset(&p, 0, sizeof p);
  cdtrack = txt__equalnocase(io__ext(name, false), "cda");
  track = 1;
  std::string element;
  if (!name.empty()) {
    // The open record keeps only a pointer to this text, so the string is declared outside the
    // block and lives until MCI_OPEN returns.
    element = io__shortpath(name);
    if (element.empty()) element = name;
    p.lpstrElementName = element.c_str();
    if (cdtrack) {
      p.lpstrDeviceType = "CDAudio";
      // "Track07.cda": the two characters before the extension's point.
      const size_t l = name.size();
      // "Track07.cda" has 11 characters, so the two from index 5 are "07" and the track is 7. A
      // name under 6 characters keeps track 1.
      if (l >= 6) track = num__texttoint(name.substr(l - 6, 2));
    }
  }
  track = std::max(track, 1);
  DWORD flags = MCI_WAIT;
  if (p.lpstrElementName) flags |= MCI_OPEN_ELEMENT;
  if (p.lpstrDeviceType) flags |= MCI_OPEN_TYPE;
  if (snd__mcifailed(snd__mcisend(0, MCI_OPEN, flags, &p), error)) return false;
  // Stored as soon as the open succeeds, so unload can close the device even when a later step of
  // load fails.
  device = p.wDeviceID;
  MCI_SET_PARMS s;
  std::memset(&s, 0, sizeof s);
  s.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
  snd__mcisend(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &s);
  return true;
}

bool tmm::play(std::string& error) {
  error = "Unexpected error";
  if (state != loaded) return false;
  // A track that begins further into the disc needs an explicit start, else play would begin at
  // the device's current position.
  if (trackstart >= 1) {
    playparams.dwFrom = (DWORD)trackstart;
    return snd__mcisend(device, MCI_PLAY, MCI_FROM, &playparams) == 0;
  }
  return snd__mcisend(device, MCI_PLAY, 0, &playparams) == 0;
}

bool tmm::load(std::string& error) {
  if (!opendevice(error)) return false;
  // Set before the wait because play refuses any state but loaded.
  state = loaded;
  // The device knows the length once open; the wait covers one that learns it later, and sleeps
  // between looks so it never spins a core.
  const int64_t until = time__ms64() + kwaitms;
  int32_t got = 0;
  for (;;) {
    got = snd__mcilength(device, track);
    if (got >= 1 || time__ms64() > until) break;
    win____Sleep(1);
  }
  // Rounds down to whole 10 ms: 12347 becomes 12340. A length under 10 ms becomes 0 and is
  // refused.
  len = got - got % 10;
  if (len <= 0) return false;
  MCI_STATUS_PARMS p;
  snd__mcizero(p);
  p.dwItem = MCI_STATUS_POSITION;
  p.dwTrack = (DWORD)track;
  trackstart = snd__mcisend(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &p) == 0 ? asms(p.dwReturn) : 0;
  if (!play(error)) return false;
  state = playingstate;
  playing = true;
  return true;
}

void tmm::unload() {
  const MCIDEVICEID id = device;
  // The id is copied and the field cleared first, so a second unload sends nothing.
  device = 0;
  cdtrack = false;
  trackstart = 0;
  if (id != 0) {
    snd__mcisend(id, MCI_STOP, MCI_WAIT, nullptr);
    snd__mcisend(id, MCI_CLOSE, MCI_WAIT, nullptr);
  }
}

bool tmm::active() { return playing; }

void tmm::seeknow(int32_t ms) {
  MCI_GENERIC_PARMS g;
  std::memset(&g, 0, sizeof g);
  snd__mcisend(device, MCI_STOP, MCI_WAIT, &g);
  // Callers count from the track's start, the device from the disc's: 30000 ms into a track
  // starting at 120000 plays from 150000.
  seekparams.dwFrom = (DWORD)(ms + trackstart);
  snd__mcisend(device, MCI_PLAY, MCI_FROM, &seekparams);
}

// The device plays already: a play from the start, without a stop between, lets it sound.
void tmm::startsound() {
  seekparams.dwFrom = (DWORD)trackstart;
  snd__mcisend(device, MCI_PLAY, MCI_FROM, &seekparams);
}

int32_t tmm::position() {
  if (!playing) return 0;
  MCI_STATUS_PARMS p;
  snd__mcizero(p);
  p.dwItem = MCI_STATUS_POSITION;
  const int32_t at = snd__mcisend(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &p) == 0 ? asms(p.dwReturn) : 0;
  // Turns the device position back into one within the track: 125000 with a start of 120000 gives
  // 5000. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  return std::clamp(at - trackstart, 0, std::max(len, 0));
}
