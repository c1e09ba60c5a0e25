// What the front end asks of a file engine (the media engine and the MCI engine offer the same):
// open a file and play it, close, the playback state, the position, a seek that the engine's own
// 50 ms timer carries out, the length, and the loop and close-at-end options.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

// Usage counter of both file engines.
constexpr int32_t snd__trackengine = 74;

class tsndengine : public tobjectex {
 public:
  // Playback states.
  enum : uint8_t { closed = 0, opening = 1, loaded = 2, playingstate = 3 };

  // Opens `name` and plays it; on failure `error` says why and the engine is closed.
  bool open(const std::string& name, std::string& error);
  // False when there was nothing to close (or a close is running).
  bool close();
  // Milliseconds played.
  virtual int32_t position() = 0;
  // The 50 ms timer: sets a file just opened going when no seek followed the open, carries out a
  // pending seek, and the loop and close-at-end options.
  void tick(tobjectex* sender);

  bool isopen() const { return state != closed; }
  bool canopen() const { return state == closed || state == playingstate; }
  bool canclose() const { return state != closed && !closing; }
  bool busyopening() const { return busy; }
  // A value of 0 or more becomes the pending seek; a negative one is ignored.
  // The engine's timer carries it out on its next turn.
  void seek(int32_t ms);
  bool seekpending() const { return pendingseek >= 0; }
  int32_t length() const { return len; }
  uint8_t playstate() const { return state; }
  const std::string& filename() const { return name; }
  bool isplaying() const { return playing; }

  bool closeatend = false;
  bool loop = false;
  tnotifyevent onclose;

 protected:
  uint8_t state = closed;
  std::string name;
  bool busy = false;
  bool closing = false;
  bool playing = false;
  // Opened, and no timer turn since.
  bool fresh = false;
  int32_t pendingseek = -1;
  int32_t len = 0;

  // The timer in the GUI's timer table, from the engine's create to its destroy. It ticks every
  // 50 ms while there is something to carry out, and otherwise waits for a seek to wake it.
  void starttimer();
  void stoptimer();
  void waketimer();

  // Loads the file named (it exists; the state is opening), learns its length and plays it: true
  // with the state playing, or false with `error` saying why.
  virtual bool load(std::string& error) = 0;
  // Stops the sound and lets go of what the platform holds for the file (every close).
  virtual void unload() = 0;
  // The engine can carry out a seek now.
  virtual bool active() = 0;
  // Plays from `ms` (0..length) at once.
  virtual void seeknow(int32_t ms) = 0;
  // A file just opened, nothing of it heard yet, plays from its start. The platform holds the
  // sound of a new file back for the seek to a resume point that may follow the start (100 ms of
  // output at most); this tells it none comes, so the sound begins at once. By default a seek to 0.
  virtual void startsound() { seeknow(0); }
};
