// Shell (special folders, item lists, links, dropped files, shell open) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
