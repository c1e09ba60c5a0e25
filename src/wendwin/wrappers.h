// All Win32 wrappers of the binder, one header per DLL group.
#pragma once
#include "wendwin/wrappers_gdi32.h"
#include "wendwin/wrappers_kernel32.h"
#include "wendwin/wrappers_misc.h"
#include "wendwin/wrappers_user32.h"
#include "wendwin/wrappers_winmm.h"
