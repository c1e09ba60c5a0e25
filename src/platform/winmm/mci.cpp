/*
 * Carries out MCI commands on audio files by mapping numeric device ids to streams of the audio
 * core. mciSendCommandA is the way in: an open command builds a stream and enters it in a
 * process-wide table, and the other commands look their id up there before acting on the stream.
 * The table's mutex covers the map and the id counter, not the streams, so opening a file or
 * seeking in one does not hold up commands for other devices.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/audio_core.h"
#include "platform/audio/audio_files.h"
#include "platform/core/pathmap.h"
#include "platform/winmm/winmm_audio.h"

namespace {

struct device {
  std::unique_ptr<audio::stream> stream;
};

struct table {
  std::mutex lock;
  std::map<MCIDEVICEID, std::shared_ptr<device>> devices;
  // Starts at 1, so a zeroed id does not match the first device.
  MCIDEVICEID next = 1;
};
table& tab() {
  static table t;
  return t;
}

// Returns a shared reference, not a pointer into the map: a close on another thread may erase the
// entry while the caller still uses the device.
std::shared_ptr<device> find(MCIDEVICEID id) {
  auto& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.devices.find(id);
  return it == t.devices.end() ? nullptr : it->second;
}

// Rounds to the nearest millisecond (2.0006 s gives 2001) and clamps before the cast, because
// converting a double outside the DWORD range is undefined.
DWORD ms(double seconds) {
  double v = std::floor(seconds * 1000.0 + 0.5);
  return v <= 0 ? 0 : v >= 4294967295.0 ? 0xFFFFFFFFu : (DWORD)v;
}

// The device enters the table as the last step, so an early return leaves no entry behind and the
// local reference frees the stream.
MCIERROR open(DWORD flags, MCI_OPEN_PARMSA* p) {
  if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
  // With the two ID flags the string fields carry numbers instead of pointers, so they must be
  // refused before the strings are read below.
  if (flags & (MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT_ID | MCI_NOTIFY)) return MCIERR_UNSUPPORTED_FUNCTION;
  if ((flags & MCI_OPEN_TYPE) && p->lpstrDeviceType) {
    // Only files play here; a CD drive, sequencer or video device is not available.
    std::string type = p->lpstrDeviceType;
    // The type is only checked, ignoring ASCII case; it does not influence how the file is opened.
    bool fileplayer = plat__sameasciinocase(type, "waveaudio") || plat__sameasciinocase(type, "mpegvideo");
    if (!fileplayer) return MCIERR_DEVICE_NOT_INSTALLED;
  }
  if (!(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName || !*p->lpstrElementName) return MCIERR_FILENAME_REQUIRED;
  auto dev = std::make_shared<device>();
  switch (audio::openwinfile(p->lpstrElementName, dev->stream)) {
    case audio::openresult::ok:
      break;
    case audio::openresult::notfound:
      return MCIERR_FILE_NOT_FOUND;
    case audio::openresult::nomemory:
      return MCIERR_OUT_OF_MEMORY;
    default:
      return MCIERR_INVALID_FILE;
  }
  if (!dev->stream->start()) return MCIERR_OUT_OF_MEMORY;
  auto& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  MCIDEVICEID id = t.next++;
  // If the insertion throws, wDeviceID has not been written yet and mciSendCommandA reports the
  // error.
  t.devices[id] = dev;
  p->wDeviceID = id;
  return 0;
}

MCIERROR status(device& d, DWORD flags, MCI_STATUS_PARMS* p) {
  if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
  if (!(flags & MCI_STATUS_ITEM)) return MCIERR_UNSUPPORTED_FUNCTION;
  // dwTrack holds a meaningful value only when MCI_TRACK is set, so it is not looked at otherwise.
  bool track = (flags & MCI_TRACK) != 0;
  if (track && p->dwTrack != 1) return MCIERR_OUTOFRANGE;  // a file is one track
  switch (p->dwItem) {
    case MCI_STATUS_LENGTH:
      p->dwReturn = ms(d.stream->duration());
      return 0;
    case MCI_STATUS_POSITION:
      if (track) return MCIERR_UNSUPPORTED_FUNCTION;  // files have no track start
      p->dwReturn = ms(d.stream->position());
      return 0;
    default:
      return MCIERR_UNSUPPORTED_FUNCTION;
  }
}

MCIERROR play(device& d, DWORD flags, MCI_PLAY_PARMS* p) {
  // Waiting for the end would block the caller for the whole file; asked-for notifications and
  // end points are not offered.
  if (flags & (MCI_WAIT | MCI_NOTIFY | MCI_TO)) return MCIERR_UNSUPPORTED_FUNCTION;
  if (flags & MCI_FROM) {
    // The block is needed only for a start position; a plain play may pass null.
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    // Milliseconds, the one format the set command accepts: 2500 becomes 2.5 s. A start exactly at
    // the end is still in range.
    double from = p->dwFrom / 1000.0;
    if (from > d.stream->duration()) return MCIERR_OUTOFRANGE;
    d.stream->seek(from);
  }
  // No audio output can be opened: the device is not ready.
  return d.stream->play() ? 0 : MCIERR_DEVICE_NOT_READY;
}

}  // namespace

namespace winmm {

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR param) {
  try {
    // Handled before the lookup, since no id exists yet.
    if (msg == MCI_OPEN) return open((DWORD)flags, reinterpret_cast<MCI_OPEN_PARMSA*>(param));
    if ((DWORD)flags & MCI_NOTIFY) return MCIERR_UNSUPPORTED_FUNCTION;
    // This reference keeps the stream alive until the command is done, even if another thread
    // closes the id meanwhile.
    auto d = find(id);
    if (!d) return MCIERR_INVALID_DEVICE_ID;
    switch (msg) {
      case MCI_CLOSE: {
        auto& t = tab();
        std::lock_guard<std::mutex> g(t.lock);
        // Drops only the table's reference. The local one goes after the lock is released, so the
        // stream is not destroyed under the mutex. If two threads close the same id at once, the
        // second erase finds nothing and still answers 0.
        t.devices.erase(id);
        return 0;
      }
      case MCI_SET: {
        auto* p = reinterpret_cast<MCI_SET_PARMS*>(param);
        if (!((DWORD)flags & MCI_SET_TIME_FORMAT)) return MCIERR_UNSUPPORTED_FUNCTION;
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        // Nothing is stored: times are in milliseconds anyway, so the request is merely confirmed
        // or refused.
        return p->dwTimeFormat == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
      }
      case MCI_STATUS:
        return status(*d, (DWORD)flags, reinterpret_cast<MCI_STATUS_PARMS*>(param));
      case MCI_PLAY:
        return play(*d, (DWORD)flags, reinterpret_cast<MCI_PLAY_PARMS*>(param));
      case MCI_STOP:
        d->stream->pause();
        return 0;
      default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
  } catch (...) {
    return MCIERR_OUT_OF_MEMORY;
  }
}

}  // namespace winmm

int plat__mcidevicecount() {
  auto& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  return (int)t.devices.size();
}
