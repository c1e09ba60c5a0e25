// Unit wendwin2: the Win32 utility routines the rest of the system shares.
#pragma once
#include "wendwin2/com.h"
#include "wendwin2/console.h"
#include "wendwin2/hooks.h"
#include "wendwin2/search.h"
#include "wendwin2/service.h"
#include "wendwin2/system.h"
#include "wendwin2/window.h"
