// Media playback declarations of the Win32 layer: the media engine with its attribute store and
// notification interface, and the Core Audio device, session, volume and meter interfaces. Each
// interface lists the methods the system calls.
#pragma once
#include "platform/win32_com.h"
#include "platform/win32_kernel.h"

typedef float FLOAT;
// Unlike REFGUID this is a pointer, so it can be null; the volume calls use that for a change
// without an event context.
typedef const GUID* LPCGUID;
typedef uint64_t UINT64;

// ---- Media Foundation start-up and results
#define MF_SDK_VERSION 0x0002u
#define MF_API_VERSION 0x0070u
// The SDK number goes into the high word: 0x0002 and 0x0070 give 0x00020070. Start-up compares it
// and reports a mismatch as MF_E_BAD_STARTUP_VERSION.
#define MF_VERSION ((MF_SDK_VERSION << 16) | MF_API_VERSION)
#define MFSTARTUP_NOSOCKET 0x1u
#define MFSTARTUP_LITE MFSTARTUP_NOSOCKET
#define MFSTARTUP_FULL 0u

#define MF_E_ATTRIBUTENOTFOUND ((HRESULT)0xC00D36E6u)
#define MF_E_INVALIDTYPE ((HRESULT)0xC00D36B4u)
#define MF_E_BAD_STARTUP_VERSION ((HRESULT)0xC00D36E3u)
#define MF_E_PLATFORM_NOT_INITIALIZED ((HRESULT)0xC00D36E4u)
#define MF_E_UNSUPPORTED_BYTESTREAM_TYPE ((HRESULT)0xC00D36C4u)
#define MF_E_SHUTDOWN ((HRESULT)0xC00D3E85u)
#define MF_E_INVALIDREQUEST ((HRESULT)0xC00D36B2u)
#define MF_E_NOT_INITIALIZED ((HRESULT)0xC00D36B6u)
// Zero and negative values pass through, so S_OK and ready-made HRESULTs stay as they are.
// Positive codes keep their low word under 0x8007: 5 becomes 0x80070005. The argument is evaluated
// twice, so store the result of a call in a variable first.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)((((uint32_t)(x)) & 0x0000FFFFu) | 0x80070000u))

// Attribute store (the attributes given to the media engine's class factory).
struct IMFAttributes : IUnknown {
  virtual HRESULT GetUINT32(REFGUID guidKey, UINT32* punValue) = 0;
  virtual HRESULT SetUINT32(REFGUID guidKey, UINT32 unValue) = 0;
  // The stored object is asked for riid, so ppv must point to a pointer of that interface type.
  // The caller releases what it receives.
  virtual HRESULT GetUnknown(REFGUID guidKey, REFIID riid, LPVOID* ppv) = 0;
  virtual HRESULT SetUnknown(REFGUID guidKey, IUnknown* pUnknown) = 0;
};
inline constexpr IID IID_IMFAttributes = {0x2CD2D921, 0xC447, 0x44A7, {0xA1, 0x3C, 0x4A, 0xDA, 0xBF, 0xC2, 0x47, 0xE3}};

// ---- Media engine
// Ready states
#define MF_MEDIA_ENGINE_READY_HAVE_NOTHING 0
// The states rise in order, so compare with >= rather than ==: a file that loads quickly may
// already be at 4 when it is first checked.
#define MF_MEDIA_ENGINE_READY_HAVE_METADATA 1
#define MF_MEDIA_ENGINE_READY_HAVE_CURRENT_DATA 2
#define MF_MEDIA_ENGINE_READY_HAVE_FUTURE_DATA 3
#define MF_MEDIA_ENGINE_READY_HAVE_ENOUGH_DATA 4
// CreateInstance flags
#define MF_MEDIA_ENGINE_AUDIOONLY 0x1u
// Events given to IMFMediaEngineNotify::EventNotify
#define MF_MEDIA_ENGINE_EVENT_LOADSTART 1u
// With this event param1 holds the media engine's error code and param2 the HRESULT as a DWORD.
// Load failures arrive here, after SetSource has already returned.
#define MF_MEDIA_ENGINE_EVENT_ERROR 5u
#define MF_MEDIA_ENGINE_EVENT_EMPTIED 6u
#define MF_MEDIA_ENGINE_EVENT_PLAY 8u
#define MF_MEDIA_ENGINE_EVENT_PAUSE 9u
#define MF_MEDIA_ENGINE_EVENT_LOADEDMETADATA 10u
#define MF_MEDIA_ENGINE_EVENT_LOADEDDATA 11u
#define MF_MEDIA_ENGINE_EVENT_CANPLAY 14u
#define MF_MEDIA_ENGINE_EVENT_SEEKING 16u
#define MF_MEDIA_ENGINE_EVENT_SEEKED 17u
#define MF_MEDIA_ENGINE_EVENT_ENDED 19u
#define MF_MEDIA_ENGINE_EVENT_DURATIONCHANGE 21u

// The client implements this interface and hands it over in the attribute store under
// MF_MEDIA_ENGINE_CALLBACK. State that the handler shares with other threads needs its own
// synchronisation.
struct IMFMediaEngineNotify : IUnknown {
  // Called from the engine's own threads.
  virtual HRESULT EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) = 0;
};
inline constexpr IID IID_IMFMediaEngineNotify = {0xFEE7C112, 0xE776, 0x42B5, {0x9B, 0xBF, 0x00, 0x48, 0x52, 0x4E, 0x2B, 0xD5}};

// Control runs from the class factory's CreateInstance through SetSource to playback and Shutdown,
// with progress reported through the notify interface. The virtual slots follow this shorter list,
// not the full Windows interface, so callers and implementers must both be built against this
// declaration.
struct IMFMediaEngine : IUnknown {
  // Loading goes on after the return, so success means that the request was accepted, not that the
  // media can be played. The caller keeps ownership of the BSTR.
  virtual HRESULT SetSource(BSTR pUrl) = 0;
  virtual USHORT GetReadyState() = 0;
  virtual BOOL IsSeeking() = 0;
  virtual double GetCurrentTime() = 0;
  // The time is in seconds. Seeking is asynchronous: IsSeeking and the SEEKING and SEEKED events
  // tell when the new position has been reached.
  virtual HRESULT SetCurrentTime(double seekTime) = 0;
  // The length is NaN while no media is available and infinite for an unbounded stream.
  // Comparisons with NaN are false, so check for both before computing a position from it.
  virtual double GetDuration() = 0;
  virtual BOOL IsPaused() = 0;
  virtual BOOL IsEnded() = 0;
  virtual HRESULT Play() = 0;
  virtual HRESULT Pause() = 0;
  // Call this before the last Release, so that the engine stops its work and lets go of its
  // resources.
  virtual HRESULT Shutdown() = 0;
};
inline constexpr IID IID_IMFMediaEngine = {0x98A1B0BB, 0x03EB, 0x4935, {0xAE, 0x7C, 0x93, 0xC1, 0xFA, 0x0E, 0x1C, 0x93}};

struct IMFMediaEngineClassFactory : IUnknown {
  // pAttr must already hold the callback, because the engine takes its notify interface from there
  // at creation. The new engine comes back with a reference for the caller.
  virtual HRESULT CreateInstance(DWORD dwFlags, IMFAttributes* pAttr, IMFMediaEngine** ppPlayer) = 0;
};
inline constexpr IID IID_IMFMediaEngineClassFactory = {0x4D645ACE, 0x26AA, 0x4688, {0x9B, 0xE1, 0xDF, 0x35, 0x16, 0x99, 0x0B, 0x93}};
inline constexpr CLSID CLSID_MFMediaEngineClassFactory = {0xB44392DA, 0x499B, 0x446B, {0xA4, 0xCB, 0x00, 0x5F, 0xEA, 0xD0, 0xE6, 0xD5}};
// Attribute: the engine's IMFMediaEngineNotify (as an IUnknown).
inline constexpr GUID MF_MEDIA_ENGINE_CALLBACK = {0xC60381B8, 0x83A4, 0x41F8, {0xA3, 0xD0, 0xDE, 0x05, 0x07, 0x68, 0x49, 0xA9}};

// ---- Core Audio
enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
enum AudioSessionState { AudioSessionStateInactive = 0, AudioSessionStateActive = 1, AudioSessionStateExpired = 2 };
// 1168 is 0x490, so this is 0x80070490. GetDefaultAudioEndpoint answers it when there is no
// matching device, which is an ordinary state of a machine without sound output.
#define E_NOTFOUND HRESULT_FROM_WIN32(1168)
// The endpoint was removed or reconfigured. Interfaces obtained from it stay unusable, so start
// again from the device enumerator.
#define AUDCLNT_E_DEVICE_INVALIDATED ((HRESULT)0x88890004u)

struct IMMDevice : IUnknown {
  // The iid decides what ppInterface receives, and the void** hides a mismatch from the compiler.
  // Ask for IID_IAudioSessionManager2 here to reach the sessions of the device.
  virtual HRESULT Activate(REFIID iid, DWORD dwClsCtx, void* pActivationParams, void** ppInterface) = 0;
};
struct IMMDeviceEnumerator : IUnknown {
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole role, IMMDevice** ppEndpoint) = 0;
};
struct IAudioSessionEvents : IUnknown {
  // EventContext is the GUID given to SetMasterVolume. A client compares it with its own to ignore
  // changes that it made itself; it may be null.
  virtual HRESULT OnSimpleVolumeChanged(float NewVolume, BOOL NewMute, LPCGUID EventContext) = 0;
};
struct IAudioSessionControl : IUnknown {
  virtual HRESULT GetState(AudioSessionState* pRetVal) = 0;
  virtual HRESULT RegisterAudioSessionNotification(IAudioSessionEvents* NewNotifications) = 0;
  // Pass the same pointer that was registered, and do so before dropping the session control, or
  // the notifications may outlive their receiver.
  virtual HRESULT UnregisterAudioSessionNotification(IAudioSessionEvents* NewNotifications) = 0;
};
// This is obtained from an IAudioSessionControl through QueryInterface. The process id lets a
// client pick its own session out of the enumeration.
struct IAudioSessionControl2 : IAudioSessionControl {
  virtual HRESULT GetProcessId(DWORD* pRetVal) = 0;
};
struct IAudioSessionEnumerator : IUnknown {
  virtual HRESULT GetCount(int* SessionCount) = 0;
  // Despite its name, SessionCount is a zero-based index here: with GetCount answering 3, the
  // valid values are 0 to 2. Each session returned must be released.
  virtual HRESULT GetSession(int SessionCount, IAudioSessionControl** Session) = 0;
};
struct IAudioSessionManager2 : IUnknown {
  virtual HRESULT GetSessionEnumerator(IAudioSessionEnumerator** SessionEnum) = 0;
};
struct ISimpleAudioVolume : IUnknown {
  // The level runs from 0.0 to 1.0 and scales the session, not the whole device.
  virtual HRESULT SetMasterVolume(float fLevel, LPCGUID EventContext) = 0;
  virtual HRESULT GetMasterVolume(float* pfLevel) = 0;
};
struct IAudioMeterInformation : IUnknown {
  virtual HRESULT GetPeakValue(float* pfPeak) = 0;
  virtual HRESULT GetMeteringChannelCount(UINT* pnChannelCount) = 0;
  // afPeakValues needs room for u32ChannelCount floats, and that count has to match the answer of
  // GetMeteringChannelCount.
  virtual HRESULT GetChannelsPeakValues(UINT32 u32ChannelCount, float* afPeakValues) = 0;
};

// A CLSID names the object to create and an IID the interface wanted from it. Both are typedefs of
// GUID, so the compiler accepts them in swapped order.
inline constexpr CLSID CLSID_MMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
inline constexpr IID IID_IMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
inline constexpr IID IID_IMMDevice = {0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
inline constexpr IID IID_IAudioSessionManager2 = {0x77AA99A0, 0x1BD6, 0x484F, {0x8B, 0xC7, 0x2C, 0x65, 0x4C, 0x9A, 0x9B, 0x6F}};
inline constexpr IID IID_IAudioSessionEnumerator = {0xE2F5BB11, 0x0570, 0x40CA, {0xAC, 0xDD, 0x3A, 0xA0, 0x12, 0x77, 0xDE, 0xE8}};
inline constexpr IID IID_IAudioSessionControl = {0xF4B1A599, 0x7266, 0x4319, {0xA8, 0xCA, 0xE7, 0x0A, 0xCB, 0x11, 0xE8, 0xCD}};
inline constexpr IID IID_IAudioSessionControl2 = {0xBFB7FF88, 0x7239, 0x4FC9, {0x8F, 0xA2, 0x07, 0xC9, 0x50, 0xBE, 0x9C, 0x6D}};
inline constexpr IID IID_IAudioSessionEvents = {0x24918ACC, 0x64B3, 0x37C1, {0x8C, 0xA9, 0x74, 0xA6, 0x6E, 0x99, 0x57, 0xA8}};
inline constexpr IID IID_ISimpleAudioVolume = {0x87CE5498, 0x68D6, 0x44E5, {0x92, 0x15, 0x6D, 0xA4, 0x7E, 0xF8, 0x83, 0xD8}};
inline constexpr IID IID_IAudioMeterInformation = {0xC02216F6, 0x8C67, 0x4B5B, {0x9D, 0x00, 0xD0, 0x08, 0xE7, 0x3E, 0x00, 0x64}};
