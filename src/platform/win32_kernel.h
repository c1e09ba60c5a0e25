// Kernel (memory, synchronisation, threads, time, process, console, version) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
