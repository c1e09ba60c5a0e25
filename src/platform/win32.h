// Our own declarations of the Win32 types, structures, constants, messages and COM interfaces
// the system uses. Split by topic; this header includes them all.
#pragma once
#include "platform/win32_base.h"
