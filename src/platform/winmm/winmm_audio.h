// MCI, wave output and MIDI output of the layer (winmm), all on the process audio core.
//
// MCI plays files: OPEN probes the element synchronously and gives a paused device; SET accepts
// the millisecond time format; STATUS answers the length (the file is track 1) and the position;
// PLAY runs asynchronously from the current position or from MCI_FROM; STOP pauses and keeps the
// position; CLOSE ends the device. There is no CD audio device and no notification.
//
// Wave output reports the devices the audio system lists (at least the one in use) and reads and
// writes the process volume, the same volume the audio session's ISimpleAudioVolume sets.
//
// MIDI output has one device, the software synthesizer of audio/synth.h, when its library and
// sound font are installed, and none otherwise; the MIDI mapper stands for it. Ports open without
// callbacks (CALLBACK_NULL); each open handle is a synthesizer of its own.
#pragma once
#include "platform/win32_api.h"

namespace winmm {
MCIERROR mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
UINT waveOutGetNumDevs(void);
MMRESULT waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
UINT midiOutGetNumDevs(void);
MMRESULT midiOutGetDevCapsA(UINT_PTR uDeviceID, LPMIDIOUTCAPSA pmoc, UINT cbmoc);
MMRESULT midiOutOpen(LPHMIDIOUT phmo, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT midiOutClose(HMIDIOUT hmo);
MMRESULT midiOutReset(HMIDIOUT hmo);
MMRESULT midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg);
MMRESULT midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume);
}  // namespace winmm

// MCI devices open right now (tests).
int plat__mcidevicecount();
