// Colours shared by every drawing unit: the two byte orders (colour value, red low; pixel value, blue
// low), brightness and grey tests, inversion, mixing, shading, named tints, hexadecimal text, the frame
// recipe language and the colour spectrum.
//
// Colour value: red in bits 0-7, green 8-15, blue 16-23, bits 24-31 alpha or 0. 0x1FFFFFFF means no
// colour; a negative value names a system colour by its low byte.
// Pixel value: the memory order blue, green, red, alpha read as a little-endian 32-bit integer.
#pragma once
#include <cstdint>
#include <string>
#include "wendroot/str8.h"

// One 32-bit pixel in memory order.
struct tcolor32 {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  uint8_t a = 0;
};
static_assert(sizeof(tcolor24) == 3 && sizeof(tcolor32) == 4, "pixel records are packed");

// Three bytes in the order red, green, blue (the result of rgb__mixto24).
struct tcolor24rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

inline constexpr int32_t rgb__none = 0x1FFFFFFF;

// ---- Channel tests and conversions ----------------------------------------------------------------
int32_t rgb__maxchannel(int32_t colour);
int32_t rgb__maxchannel2(int32_t colour);
int32_t rgb__brightness(int32_t colour);
bool rgb__maxchannelout(int32_t colour, int32_t& value);
int32_t rgb__maxchannelptr(const void* bytes3);
int32_t rgb__maxchannel24(tcolor24 pixel);
int32_t rgb__maxchannel32(tcolor32 pixel);
int32_t rgb__grey(int32_t colour);
int32_t rgb__swaprb(int32_t value);
int32_t rgb__swaprb2(int32_t value);
int32_t rgb__swaprbalpha(int32_t value, uint8_t alpha);
int32_t rgb__frompixel24(tcolor24 pixel);
int32_t rgb__frompixel24b(tcolor24 pixel);
// Writes blue, green, red; returns the blue byte.
uint8_t rgb__topixel24(int32_t colour, tcolor24& pixel);
int32_t rgb__make(uint8_t r, uint8_t g, uint8_t b);
int32_t rgb__makea(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void rgb__makepixel24(uint8_t r, uint8_t g, uint8_t b, tcolor24& pixel);
uint32_t rgb__makepixel32(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
int32_t rgb__fromgrey(uint8_t level);
// A negative colour is the system colour of its low byte; any other colour is returned unchanged.
int32_t rgb__resolve(int32_t colour);

// ---- Inversion and contrast -----------------------------------------------------------------------
// Inverts red, green and blue (top byte kept); with the grey rule a colour whose brightest channel
// lies in 100..156 gives white instead. Always true.
bool rgb__invertex(int32_t colour, bool greyrule, int32_t& value);
int32_t rgb__invert(int32_t colour);
bool rgb__invertinto(int32_t colour, int32_t& value);
int32_t rgb__invertgrey(int32_t colour, bool greyrule);
int32_t rgb__halfcontrast(int32_t colour);
// |a - b| >= threshold; a negative threshold means 30.
bool rgb__channelcontrast(int32_t a, int32_t b, int32_t threshold);
bool rgb__hascontrast(int32_t colour, int32_t other, int32_t threshold);
int32_t rgb__ensurecontrast(int32_t colour, int32_t background, int32_t threshold);

// ---- Mixing and scaling (rounded to nearest, ties to even) ----------------------------------------
int32_t rgb__mix(int32_t first, int32_t second, double fraction);
int32_t rgb__mixalpha(int32_t first, int32_t second, double fraction);
int32_t rgb__mixpercent(double percent, int32_t first, int32_t second);
tcolor24rgb rgb__mixto24(double fraction, int32_t first, int32_t second);
int32_t rgb__scale(int32_t colour, int32_t factor);
int32_t rgb__shadeex(int32_t colour, int32_t amount, bool guard);
int32_t rgb__shade(int32_t colour, int32_t amount);

// ---- Named colours and text -----------------------------------------------------------------------
int32_t rgb__tint(const std::string& name, uint8_t alpha);
int32_t rgb__tintbyname(const std::string& name);
// Value of a hexadecimal digit; any other character counts as 0.
int32_t rgb__hexdigit(char c);
// Colour from a name ("red", "none", ...) or hexadecimal text chosen by its length.
int32_t rgb__fromtext(const std::string& text, uint8_t alpha, int32_t def);
void rgb__tohex(int32_t colour, bool withhash, std::string& text);
void rgb__tohex32(int32_t colour, bool withhash, std::string& text);
void rgb__hex6(bool withhash, std::string& text, int32_t value);
void rgb__hex8(int32_t value, bool withhash, std::string& text);

// ---- Frame recipes --------------------------------------------------------------------------------
// The GUI owns the current frame recipe and frame size; it sets these hooks when it starts. Without
// them there is no recipe and the frame size is 5.
extern tstr8* (*rgb__framerecipehook)();
extern int32_t (*rgb__framesizehook)();

// State kept while one recipe is read (the "x" swap lasts for the rest of the recipe).
struct trecipestate {
  int32_t source = 0;
  int32_t dest = 0;
};

void rgb__recipeclear(trecipestate& state, int32_t source, int32_t dest);
// Colour of one code character ("s", "d", "i", "j", "r", "g", "b", "w" or a digit alias); any other
// code gives black, an empty code the default.
int32_t rgb__recipecode(const std::string& code, int32_t def, const trecipestate& state);
// Colour of one item: up to two codes followed by a percent that mixes from the first to the second.
bool rgb__recipecolor(const std::string& item, int32_t& colour, const trecipestate& state);
// The next field of a band (fields are separated by ","); false at the band's end.
bool rgb__recipefield(const std::string& band, int32_t& pos, std::string& field);
// Reads the next band with a positive length; false at the end of the text. Position is 0-based in
// the recipe text and advances past the band; remaining is the size not yet handed out (start it at
// size). A source of 0x1FFFFFFF counts as white and a destination of 0x1FFFFFFF as 0x808080; an "x"
// field swaps the two variables, so the swap lasts for the rest of the recipe.
bool rgb__recipenext(int32_t& pos, const std::string& recipe, int32_t& remaining, int32_t size,
                     int32_t& source, int32_t& dest, int32_t& mvalue, int32_t& length, int32_t& first,
                     int32_t& second);
// First and last colour of the GUI's frame recipe and its last positive "m" value.
void rgb__recipeends(int32_t def, int32_t source, int32_t dest, int32_t& mvalue, int32_t& first,
                     int32_t& last);
// The same over a given recipe and size (what rgb__recipeends does with the GUI's).
void rgb__recipeendsof(const std::string& recipe, int32_t size, int32_t def, int32_t source,
                       int32_t dest, int32_t& mvalue, int32_t& first, int32_t& last);

// ---- Spectrum -------------------------------------------------------------------------------------
// Pixel value of the colour field at (x, y) of a width x height field, with alpha in the top byte.
uint32_t rgb__spectrum(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha);
// The same colour as blue, green, red; returned as a pixel value with alpha 0.
uint32_t rgb__spectrum24(int32_t x, int32_t y, int32_t width, int32_t height, tcolor24& pixel);
