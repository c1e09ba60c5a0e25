// The Options window: the framework's own settings dialog with seven pages (Color, Background,
// Frame, Font, Settings, Stats, Snoop), the change handler that stores what its controls report,
// the colour-scheme menu, and the re-reading of its sliders after the settings were applied. One
// window per window system, modal, freed before `ctl__showoptions` returns.
#pragma once
#include <cstdint>
#include <string>

class tbasicsystem;
class tbasiccontrol;
class tbasicscroll;

// Fills the options seam (open, refill the lists, sync) of the GUI system.
void ctl__installoptions();

void ctl__showoptions(tbasicsystem* s);
void ctl__filloptionlists(tbasicsystem* s);
void ctl__syncoptions(tbasicsystem* s);
// The change handler: the control's value into the system settings (by the control's class and
// setting name), or a toolbar or menu command; `code` "options.menu" shows the colour-scheme menu;
// `again` marks the font-name lists' pick callback.
void ctl__optionsevent(tbasicsystem* s, tbasiccontrol* control, const std::string& code, bool again);
// The colour-scheme menu: with no command it is shown and the chosen command runs.
void ctl__schememenu(tbasicsystem* s, const std::string& command);
// The points a font-size choice stores: 6, 7, 8, 9, 10, 11, 12, 14, 16, 22, 24; 8 for any other.
int32_t ctl__fontsizepoints(int32_t position);

// What tests and the timer look at while the window is open (nil when it is not).
struct ctl__optionsview {
  tbasicscroll* window = nullptr;
  tbasiccontrol *header = nullptr, *backbar = nullptr, *colorlist = nullptr, *backlist = nullptr,
                *framelist = nullptr, *editor = nullptr, *display = nullptr, *statslist = nullptr,
                *snooplist = nullptr, *fontpage = nullptr, *settingspage = nullptr;
  tbasiccontrol *framesize = nullptr, *framesize2 = nullptr, *sparkle = nullptr, *sparkle2 = nullptr,
                *brightness = nullptr;
};
ctl__optionsview ctl__optionsof(tbasicsystem* s);
// The page the next opening shows first (empty: "color"), and the last scheme file saved this run.
std::string& ctl__optionslastpage();
std::string& ctl__lastschemefile();
// Tests: forget every window system's remembered state; the number of window systems whose
// state is kept.
void ctl__optionstestreset();
int32_t ctl__optionsstates();
