// The controls unit.
#pragma once
#include "wendgui/controls/cols.h"
#include "wendgui/controls/decor.h"
#include "wendgui/controls/dialogs.h"
#include "wendgui/controls/help.h"
#include "wendgui/controls/look.h"
#include "wendgui/controls/menu.h"
#include "wendgui/controls/momentum.h"
#include "wendgui/controls/popup.h"
#include "wendgui/controls/scrollbar.h"
#include "wendgui/controls/scroll.h"
#include "wendgui/controls/splash.h"
#include "wendgui/controls/textview.h"
#include "wendgui/controls/toolbar.h"

// Hands the GUI system the classes it makes itself (panel, header, help strip, splash).
void ctl__registerclasses();
