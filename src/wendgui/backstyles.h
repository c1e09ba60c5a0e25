// Background styles: the fixed table of pictures a window may show behind its controls (built-in
// textures, generated gradients and colours, the user's custom slots, "Default" and "None"), the
// ten values every style carries with their ranges and adjustable flags, their "sysback." texts in
// the system settings store, and the drawing of a generated style from its spec text.
//
// The table is built once at GUI start and lives for the process. Main thread only.
#pragma once
#include <cstdint>
#include <string>

class tobjectex;
class tvars8;

// Value types, in the order of the "sysback." texts.
enum : int32_t {
  back__strength = 0,  // 0..220, how much of the picture shows through (percent)
  back__colorise = 1,  // -100 scheme colour .. 100 the picture's own colours
  back__speed = 2,     // 0..60 animation steps per second; 0 static
  back__hstep = 3,     // -200..200 horizontal scroll per step
  back__vstep = 4,     // -200..200 vertical scroll per step
  back__fstep = 5,     // 0..50 fade step
  back__hwobble = 6,   // 0..300
  back__vwobble = 7,   // 0..300
  back__fwobble = 8,   // 0..200
  back__crate = 9,     // 0..100 change rate
};
inline constexpr int32_t back__valuecount = 10;
inline constexpr int32_t back__slotcount = 200;  // slots 0..199
inline constexpr int32_t back__maxstyles = 199;  // registration stops here

struct tbackvalue {
  bool adjustable = false;
  int32_t value = 0;  // current
  int32_t def = 0;    // default
};

struct tbackstyle {
  std::string name;
  bool custom = false;   // a custom slot
  std::string filename;  // custom slots: "background<N>.img32" in the storage "settings" folder
  std::string spec;      // generated styles
  // Built-in picture (JPEG, PNG or a zlib stream of a TJ32 picture); nil for other styles.
  const uint8_t* data = nullptr;
  int32_t datasize = 0;
  // Cache-key parts of a generated picture: it depends on the monitor size, the GUI scale, the
  // change counter.
  bool keymonitor = false, keyscale = false, keychange = false;
  bool hasvalues = false;  // at least one adjustable value
  tbackvalue values[back__valuecount];
};

// The value type's "sysback." name ("strength" ... "crate"), empty for an unknown type.
const char* back__valuename(int32_t type);
// The type's range; false (and 0, 0) for an unknown type.
bool back__valuerange(int32_t type, int32_t& lo, int32_t& hi);

void back__buildstyles();
void back__clearstyle(int32_t index);
bool back__validindex(int32_t index);
// Number of styles registered.
int32_t back__count();
// The style's record, nil outside the table (0 .. back__count() - 1).
const tbackstyle* back__style(int32_t index);
bool back__findstyle(const std::string& name, int32_t& index);
bool back__valuetype(const std::string& name, int32_t& type);
int32_t back__clampvalue(int32_t type, int32_t value);
bool back__setvalue(int32_t type, int32_t index, int32_t value, bool force);
bool back__getvalue(int32_t type, int32_t index, bool& adjustable, int32_t& current);
bool back__slotvalue(int32_t type, int32_t index, bool& adjustable, int32_t& current, int32_t& def);
bool back__hasvalues(int32_t index);
// Every current value back to its default (valid indexes only).
void back__resetstyle(int32_t index);
// The style's "sysback." text: its adjustable values in type order as "name:value;" (empty for
// a style without adjustable values or outside the table).
std::string back__styletext(int32_t index);
bool back__readstyle(int32_t index, tvars8* store, bool reset);
bool back__readsettings(tvars8* store, bool reset);
void back__writestyle(int32_t index, tvars8* store);
void back__writesettings(tvars8* store);
// Draws a generated style into a 24- or 32-bit image (tbasicimage, trawimage or twinbmp), resizing
// it to the size its generator text asks for. False when that text names no known generator, the
// image is not valid, or the size is below 1 or beyond 16,384 per side or 256 MiB of pixels
// (nothing is drawn then).
bool back__renderspec(tobjectex* image, const std::string& spec);

// The parsed spec text, with the defaults of every field.
struct tbackspec {
  std::string generator;  // "!" field; empty when absent
  bool hasgenerator = false;
  int32_t w = 1920, h = 1080, j = 0, k = 0, a = 0, b = 255, c = 255, d = 0, p = 255, s = 50;
};
tbackspec back__parsespec(const std::string& spec);

// Empties the table so the next back__buildstyles builds it again (for the unit's test reset).
void back__testreset();
