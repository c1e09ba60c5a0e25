// The GUI system.
#pragma once
#include "wendgui/system/classes.h"
#include "wendgui/system/clipboard.h"
#include "wendgui/system/control.h"
#include "wendgui/system/factories.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/keys.h"
#include "wendgui/system/menudata.h"
#include "wendgui/system/app.h"
#include "wendgui/system/seams.h"
#include "wendgui/system/services.h"
#include "wendgui/system/system.h"
#include "wendgui/system/timers.h"
