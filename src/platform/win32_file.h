// File, folder, drive and volume declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
