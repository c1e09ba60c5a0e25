// COM basics (IUnknown, apartments, class contexts, BSTR) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
