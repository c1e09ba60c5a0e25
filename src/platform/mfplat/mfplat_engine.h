// Media Foundation of the layer (mfplat): start-up counting, the attribute store, and the media
// engine's class factory (registered with the layer's COM classes) whose engines play one file
// each on the process audio core.
//
// SetSource opens and probes synchronously, so the ready state is at least "have metadata" and the
// duration is exact as soon as it returns. Events reach the notification object from the stream's
// own thread. The engine never AddRefs or Releases the notification object off the thread that
// created or shut down the engine.
#pragma once
#include "platform/win32_api.h"

namespace mfplat {
HRESULT MFStartup(ULONG Version, DWORD dwFlags);
HRESULT MFShutdown(void);
HRESULT MFCreateAttributes(IMFAttributes** ppMFAttributes, UINT32 cInitialSize);
}  // namespace mfplat

// Successful MFStartup calls not yet matched by MFShutdown (tests).
int plat__mfstartcount();
