// Multimedia (timers, MCI, wave and MIDI output) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
