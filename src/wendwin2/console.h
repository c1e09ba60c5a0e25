// Console output control for the console and service modes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

// Console commands, compared ignoring case:
//   "cls"          clears the whole screen buffer with blanks in its current colours, cursor to 0,0;
//   "setcursorpos" moves the cursor to (x, y);
//   "windowsize"   gives the visible columns - 1 and rows - 1 in x and y (0 and 0 when unknown).
// True when the command was carried out; false for an unknown command or without a console.
bool win__console(const std::string& command, int32_t& x, int32_t& y);
// The same with values in place of variables.
bool win__consolecmd(const std::string& command, int32_t x, int32_t y);

// Standard output and input handles; INVALID_HANDLE_VALUE when there is none. Standard input is
// never asked for in the GUI mode.
HANDLE win__stdout();
HANDLE win__stdin();
void win__resethandle(HANDLE& handle);
