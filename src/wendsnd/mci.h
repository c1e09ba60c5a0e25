// The MCI engine `tmm`: plays one file at a time through the platform's Media Control Interface.
// CD tracks (".cda" names) open on the CD audio device and play from the track's start. Like the
// media engine it is polled: opening waits for a length, and a 50 ms timer in the GUI's timer table
// carries out pending seeks. Every command is sent with the wait flag, or for play with neither wait
// nor notify, so no notification is ever asked for.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendsnd/engine.h"

class tmm : public tsndengine {
 public:
  const char* classname() const override { return "tmm"; }
  void create();
  void destroy() override;

  int32_t position() override;

  bool opendevice(std::string& error);
  bool play(std::string& error);

  MCIDEVICEID deviceid() const { return device; }
  int32_t tracknumber() const { return track; }
  int32_t trackstartms() const { return trackstart; }
  bool iscdtrack() const { return cdtrack; }

 private:
  MCIDEVICEID device = 0;
  int32_t track = 1;
  int32_t trackstart = 0;
  MCI_PLAY_PARMS playparams{};
  MCI_PLAY_PARMS seekparams{};
  bool cdtrack = false;
  bool load(std::string& error) override;
  void unload() override;
  bool active() override;
  void seeknow(int32_t ms) override;
  void startsound() override;
};

// One MCI command; 0 is success.
MCIERROR snd__mcisend(MCIDEVICEID device, UINT msg, DWORD flags, void* params);
// Clears a status record.
void snd__mcizero(MCI_STATUS_PARMS& record);
// The length of the engine's track in ms (0 when the device cannot say).
int32_t snd__mcilength(MCIDEVICEID device, int32_t track);
// A non-zero result sets the error text to "Task failed"; answers whether it failed.
bool snd__mcifailed(MCIERROR result, std::string& error);
// The engine's handler of message 1026: nothing to do, the engine is polled.
void snd__mcinotify(WPARAM event);
