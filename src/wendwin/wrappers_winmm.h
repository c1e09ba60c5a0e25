// Wrappers of the Win32 functions the system calls in winmm: multimedia timers, wave and MIDI output, MCI.
// Each takes exactly the Win32 parameters, binds its function on first use, counts the call and
// answers the function's result, or the default of its row when the function cannot be bound.
#pragma once
#include "platform/win32_api.h"

// winmm
MMRESULT win____timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent);
MMRESULT win____timeKillEvent(UINT uTimerID);
MMRESULT win____timeBeginPeriod(UINT uPeriod);
MMRESULT win____timeEndPeriod(UINT uPeriod);
MMRESULT win____waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
MMRESULT win____waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT win____waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
UINT win____midiOutGetNumDevs();
MMRESULT win____midiOutGetDevCapsA(UINT_PTR uDeviceID, LPMIDIOUTCAPSA pmoc, UINT cbmoc);
MMRESULT win____midiOutOpen(LPHMIDIOUT phmo, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT win____midiOutClose(HMIDIOUT hmo);
MMRESULT win____midiOutReset(HMIDIOUT hmo);
MMRESULT win____midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg);
MCIERROR win____mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
MMRESULT win____waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);
MMRESULT win____waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
MMRESULT win____midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume);
