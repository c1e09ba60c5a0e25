// The controls unit.
#pragma once
#include "wendctl/choices.h"
#include "wendctl/cols.h"
#include "wendctl/colourgrid.h"
#include "wendctl/decor.h"
#include "wendctl/dialogs.h"
#include "wendctl/edit.h"
#include "wendctl/help.h"
#include "wendctl/imageexts.h"
#include "wendctl/imgview.h"
#include "wendctl/jump.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/momentum.h"
#include "wendctl/nav.h"
#include "wendctl/pickerdialogs.h"
#include "wendctl/options.h"
#include "wendctl/popup.h"
#include "wendctl/scrollbar.h"
#include "wendctl/schemeeditor.h"
#include "wendctl/scroll.h"
#include "wendctl/setcolor.h"
#include "wendctl/slider.h"
#include "wendctl/splash.h"
#include "wendctl/swatch.h"
#include "wendctl/tea.h"
#include "wendctl/ywd.h"
#include "wendctl/mainhelp.h"
#include "wendctl/toolbar.h"

// Hands the GUI system the classes it makes itself (panel, header, help strip, splash).
void ctl__registerclasses();
// The colour controls and the small-image editor (called by ctl__registerclasses).
void ctl__registercolourclasses();
// Registers the seek bar, option set, choice list and slider with the control factories, and links
// the background manager's sliders (part of ctl__registerclasses).
void ctl__registervaluecontrols();
// Hands the playlist step the navigator, list and seek bar it drives (called by ctl__registerclasses).
void ctl__installplaystep();
