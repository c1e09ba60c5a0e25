// The sound unit's state, shared by the unit's own files (not part of its public face).
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

class tme;
class tmm;
class tsndmidi;

struct snd__unitstate {
  int32_t state = 0;
  bool mfavailable = false;
  bool started = false;
  bool mfinuse = false;
  bool mciinuse = false;
  std::string filename;
  int64_t filesize = 0;
  int32_t length = 0;
  int32_t keptposition = 0;
  std::string lasterror;
  tsndmidi* midi = nullptr;
  // The wave player and recorder slots: nothing in this system fills them.
  tobjectex* waveplayer = nullptr;
  tobjectex* waverecorder = nullptr;
  tmm* mci = nullptr;
  tme* media = nullptr;
};
snd__unitstate& snd__unit();

// Device lists and MIDI volume back to their start values (unit start).
void snd__cleardevicestate();
// Releases the cached meters (unit stop).
void snd__releasemeters();
