// Window, message, input, cursor, clipboard and monitor declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
