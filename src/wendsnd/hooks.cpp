/*
 * One call stores the sound unit's functions as callbacks in the caller's table and in the global
 * gui__soundhooks, so the shell and the GUI reach sound through them.
 */
#include "wendsnd/hooks.h"

#include "wendgui/syssettings.h"
#include "wendsnd/devices.h"
#include "wendsnd/sound.h"

void snd__installhooks(app__hooktable& t) {
  t.sndstart = &snd__start;
  t.sndstop = &snd__stop;
  t.sndunitinfo = [](const std::string& key, std::string& value) { snd__unitinfo(key, value); };
  t.sndonmediaevent = &snd__onmediaevent;
  t.sndonmcinotify = &snd__onmcinotify;
  t.sndonwavemessage = &snd__onwavemessage;

  // The three checks run each time the hook is called, not at installation, and stop at the first
  // that answers true.
  gui__soundhooks.hassound = [] { return snd__hassound() || snd__haswave() || snd__hasmidi(); };
  gui__soundhooks.hasmidiengine = &snd__hasmidiengine;
  gui__soundhooks.mididevice = &snd__mididevice;
  gui__soundhooks.setmididevice = [](int32_t device) { snd__setmididevice(device); };
  gui__soundhooks.haswaveplayer = &snd__haswaveplayer;
  gui__soundhooks.wavedevice = &snd__wavedevice;
  gui__soundhooks.setwavedevice = [](int32_t device) { snd__setwavedevice(device); };
}
