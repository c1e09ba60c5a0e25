// The layer's COM class registry: CoCreateInstance finds the classes the layer provides here.
// Parts of the layer register their classes from static objects.
#pragma once
#include "platform/win32_base.h"

typedef HRESULT (*plat__classfactory)(REFIID iid, void** out);

void plat__comregisterclass(const CLSID& clsid, plat__classfactory factory);
// The factory for a class, or nullptr when the layer lacks it.
plat__classfactory plat__comfindclass(const CLSID& clsid);
