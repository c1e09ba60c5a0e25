// GDI (DCs, DIB sections, fonts, text, regions, metafiles) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
