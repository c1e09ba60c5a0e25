// Cursor schemes: the stored scheme name, making colour cursors from the arrow templates, selecting
// and reloading the scheme cursor of slot 2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class tobjectex;
class tbasicimage;
class tbasicsystem;
class tstr8;

// Recolours a 32-bit template in place: red-dominant pixels become the outline colour fading out by
// their redness, the others mix outline and fill by their brightest channel.
void gui__cursorrecolour(tobjectex* image, int32_t outline, int32_t fill);
// The decoded 128 x 128 (or 32 x 32) template as a new 32-bit image; nil when it cannot be read.
tbasicimage* gui__cursortemplate(bool small);
// The same for template data given (packed as a zlib stream, or an image file as it is).
tbasicimage* gui__cursortemplatefrom(const uint8_t* data, size_t len);
// Cursor file data of an arrow in the two colours.
bool gui__makecolorcursor(int32_t outline, int32_t fill, tstr8* data);
void gui__cursorscheme(std::string& name, std::string& file);
void gui__usecursor(const std::string& name, tbasicsystem* system);
void gui__loadcursor(bool force);
// The timer poll's and hit test's check: a changed cursor base size reloads the scheme.
void gui__checkschemecursorsize();
int64_t gui__cursornextcheck();
void gui__refreshschemecursor();
// Fills the cursor seam and the apply's cursor step.
void gui__installcursors();
void gui__cursorstestreset();
