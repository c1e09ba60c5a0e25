// Our own declarations of the Win32 types, structures, constants, messages and COM interfaces
// the system uses. Split by topic; this header includes them all.
#pragma once
#include "platform/win32_base.h"
#include "platform/win32_kernel.h"
#include "platform/win32_mm.h"
#include "platform/win32_file.h"
#include "platform/win32_com.h"
#include "platform/win32_user.h"
#include "platform/win32_gdi.h"
#include "platform/win32_shell.h"
#include "platform/win32_media.h"
