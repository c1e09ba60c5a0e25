#include "wendwin/wrappers_winmm.h"

#include "wendwin/wrapstep.h"

// winmm
WIN_WRAP(uint, 275, MMRESULT, timeSetEvent, (UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent), (uDelay, uResolution, fptc, dwUser, fuEvent))
WIN_WRAPF(uint, 276, MMRESULT, timeKillEvent, (UINT uTimerID), (uTimerID), TIMERR_NOCANDO)
WIN_WRAPF(int, 277, MMRESULT, timeBeginPeriod, (UINT uPeriod), (uPeriod), TIMERR_NOCANDO)
WIN_WRAPF(int, 278, MMRESULT, timeEndPeriod, (UINT uPeriod), (uPeriod), TIMERR_NOCANDO)
WIN_WRAPF(int, 298, MMRESULT, waveOutGetDevCapsA, (UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc), (uDeviceID, pwoc, cbwoc), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 303, MMRESULT, waveOutWrite, (HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh), (hwo, pwh, cbwh), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 308, MMRESULT, waveInAddBuffer, (HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh), (hwi, pwh, cbwh), MMSYSERR_NODRIVER)
WIN_WRAP(uint, 312, UINT, midiOutGetNumDevs, (), ())
WIN_WRAPF(int, 313, MMRESULT, midiOutGetDevCapsA, (UINT_PTR uDeviceID, LPMIDIOUTCAPSA pmoc, UINT cbmoc), (uDeviceID, pmoc, cbmoc), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 314, MMRESULT, midiOutOpen, (LPHMIDIOUT phmo, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen), (phmo, uDeviceID, dwCallback, dwInstance, fdwOpen), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 315, MMRESULT, midiOutClose, (HMIDIOUT hmo), (hmo), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 316, MMRESULT, midiOutReset, (HMIDIOUT hmo), (hmo), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 317, MMRESULT, midiOutShortMsg, (HMIDIOUT hmo, DWORD dwMsg), (hmo, dwMsg), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 318, MCIERROR, mciSendCommandA, (MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2), (mciId, uMsg, dwParam1, dwParam2), MCIERR_DEVICE_NOT_INSTALLED)
WIN_WRAPF(int, 322, MMRESULT, waveOutGetVolume, (HWAVEOUT hwo, LPDWORD pdwVolume), (hwo, pdwVolume), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 323, MMRESULT, waveOutSetVolume, (HWAVEOUT hwo, DWORD dwVolume), (hwo, dwVolume), MMSYSERR_NODRIVER)
WIN_WRAPF(int, 325, MMRESULT, midiOutSetVolume, (HMIDIOUT hmo, DWORD dwVolume), (hmo, dwVolume), MMSYSERR_NODRIVER)
