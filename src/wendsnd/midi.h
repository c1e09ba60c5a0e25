// The MIDI sequencer as the sound unit sees it. The unit makes it through a provider, which starts
// as the unit's own sequencer (midiseq.h); with an empty provider there is no MIDI engine, and every
// routine that would reach it answers as with none.
#pragma once
#include <cstdint>

#include "wendroot/obj.h"

class tsndmidi : public tobjectex {
 public:
  // The chosen output: -2 all devices, -1 the MIDI mapper, 0..9 a device.
  virtual int32_t outputdevice() = 0;
  // Asks for another output (taken over on the sequencer's next tick).
  virtual bool setoutputdevice(int32_t device) = 0;
  // Semitones, -127..127.
  virtual int32_t transpose() = 0;
  virtual bool settranspose(int32_t semitones) = 0;
  // Asks the sequencer to stop for the unit's end; true once asked.
  virtual bool requeststop() = 0;
  // Stopped, and every output port closed.
  virtual bool isclosed() = 0;
};

struct snd__midiprovider {
  // A new sequencer, owned by the sound unit from then on; nil when none can be made.
  tsndmidi* (*make)() = nullptr;
  // Clears the unit-level channel, note and message tables (at every unit start).
  void (*cleartables)() = nullptr;
};
void snd__setmidiprovider(const snd__midiprovider& provider);
const snd__midiprovider& snd__midiprovidernow();
