// The controls unit.
#pragma once
#include "wendctl/cols.h"
#include "wendctl/decor.h"
#include "wendctl/dialogs.h"
#include "wendctl/edit.h"
#include "wendctl/help.h"
#include "wendctl/imgview.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/momentum.h"
#include "wendctl/nav.h"
#include "wendctl/popup.h"
#include "wendctl/scrollbar.h"
#include "wendctl/scroll.h"
#include "wendctl/splash.h"
#include "wendctl/textview.h"
#include "wendctl/toolbar.h"

// Hands the GUI system the classes it makes itself (panel, header, help strip, splash).
void ctl__registerclasses();
