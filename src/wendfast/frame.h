// The drawing engine's frame: unit start, stop, information and tick; the 10,000-slot handle table
// through which fonts and drawing contexts are owned and addressed by number; the font and context
// pools; the byte-buffer pool and scale maps lent to other units (kept in the root unit); the
// engine's statistics; its error display; and the selection of the current drawing context.
//
// Main thread only. Every register and op call acts on the one current context.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/fdbuffers.h"
#include "wendroot/fdscalemap.h"

class tobjectex;
class tstr8;
class tstrbase;
class tresfont;
class trovovizaobj;
struct trovovizacontext;

// ---- Handle table -------------------------------------------------------------------------------
inline constexpr int32_t fd__slotcount = 10000;  // slots 0..9,999; slot 0 is never handed out

enum : uint8_t {
  fd__kindfree = 0,
  fd__kindfont = 1,     // tresfont
  fd__kindcontext = 2,  // trovovizaobj
  fd__kindbuffer = 3,   // tstr8
  fd__kindother = 4,    // any other counted object
};

struct tfasthandle {
  uint8_t kind = fd__kindfree;
  tobjectex* object = nullptr;
};

// A free slot for the kind (1..4), probing from the slot last taken or freed; 0 when the kind is
// not 1..4 or the table is full. The caller stores its object with fd__sethandleobject.
int32_t fd__allochandle(int32_t kind);
// Stores the object of a taken slot (ignored for free slots and handles outside 1..9,999).
void fd__sethandleobject(int32_t handle, tobjectex* object);
// The slot's record (nil outside 1..9,999), for diagnostics and tests.
const tfasthandle* fd__handleslot(int32_t handle);
int32_t fd__newfont();
int32_t fd__makefont(const std::string& name, int32_t size, bool smooth, bool bold, bool slant);
int32_t fd__newcontext();
int32_t fd__new();
int32_t fd__create();
// Gives the slot's object back by kind (fonts and contexts to their pools, buffers to the buffer
// pool, others freed) and frees the slot. Always 0.
int32_t fd__free(int32_t handle);
void fd__freeandnil(int32_t& handle);
bool fd__handlevalid(int32_t handle, int32_t kind);
// Never nil: an invalid handle gives the fallback object.
tresfont* fd__font(int32_t handle);
trovovizaobj* fd__context(int32_t handle);
int32_t fd__handlelimit();
int32_t fd__handlesused();

// The seven default font handles, made at start as handles 1 to 7.
struct tfastdefaultfonts {
  int32_t heading = 0, title = 0, normal = 0, bold = 0, small = 0, smallbold = 0, tiny = 0;
};
extern tfastdefaultfonts fd__defaultfonts;

// ---- Pools --------------------------------------------------------------------------------------
// The byte-buffer pool lives in the root unit (fd__newbuffer, fd__freebuffer); these are its
// engine-side names and release steps.
tstr8* fd__bufferfrompool();
bool fd__buffertopool(tstr8*& buffer);
// A byte string that is not a tstr8 is freed.
void fd__freebufferobject(tstrbase*& buffer);
// Frees the buffer only when it is marked temporary and nothing holds it.
void fd__freetempbuffer(tstrbase*& buffer);
// Release step for byte-string arguments that may be pooled: one hold less, then a temporary is
// freed.
void fd__unlockbuffer(tstrbase*& buffer);
// Fonts and contexts: the first free pooled object in index order; an exhausted pool hands out an
// unpooled one. A font given back is reset; a context given back keeps its state until it is
// handed out again. Unpooled contexts given back are kept (and reused) until the engine stops, so
// a saved selection never points at freed memory.
inline constexpr int32_t fd__fontpoolsize = 100;
inline constexpr int32_t fd__contextpoolsize = 100;
tresfont* fd__fontfrompool();
void fd__fonttopool(tresfont*& font);
trovovizaobj* fd__contextfrompool();
void fd__contexttopool(trovovizaobj*& object);
int32_t fd__fontpoolinuse();
int32_t fd__contextpoolinuse();
// Every context object alive (pooled, unpooled and the fallback), for unbinding a freed image.
template <class F>
void fd__eachcontext(F f);
int32_t fd__contextcount();
trovovizaobj* fd__contextat(int32_t index);

// ---- Unit ---------------------------------------------------------------------------------------
void fd__start();
void fd__stop();
bool fd__started();
// "wendfast.ver", "wendfast.date", "wendfast.name" (any case); empty for any other key.
void fd__unitinfo(const std::string& key, std::string& value);
// Visits 100 handle slots every 100 ms and gives each font its periodic hook.
void fd__tick();
// A setting's value through the information chain.
void fd__setting(const std::string& name, std::string& value);
// The GUI's interface scale (1.0 until set) and "fontfeather" level (0..4, 1 until set).
double fd__uiscale();
int32_t fd__feather();
void fd__setuiscale(double scale);
void fd__setfeather(int32_t level);
// Font names read at start: "arial", the first ("font.name") and second ("font2.name") names.
const std::string& fd__fontnamedefault();
const std::string& fd__fontname1();
const std::string& fd__fontname2();

// ---- Statistics ---------------------------------------------------------------------------------
void fd__framecount();
int32_t fd__addpixels(int32_t count);
// Adds `width` to the pixel counter `rows` times (the counter's wrap rule applied as often), in
// constant time.
void fd__addpixelrows(int64_t width, int64_t rows);
int32_t fd__pixelcommit();
int64_t fd__pixeltotal();
double fd__framerate();
double fd__pixelrate();

// ---- Global registers ---------------------------------------------------------------------------
extern bool fdblockmode;     // registers 5 and 6: the 12-byte block runs (on at start)
extern bool fderrordisplay;  // registers 10 and 11 (off at start)
extern int32_t fdroutine;    // register 20: the code of the last drawing routine that ran

// ---- Errors -------------------------------------------------------------------------------------
inline constexpr int32_t fd__errmismatch = 1100;    // "Property mismatch"
inline constexpr int32_t fd__errinvalidslot = 1101;  // "Select used an invalid slot"
// Shows "RovoViza Error: " + the code's message (and " for code (n)" when value >= 0) while the
// error display is on; nothing otherwise.
void fd__error(int32_t code, int64_t value);
void fd__errorshow(const std::string& message, int64_t value);

// ---- Current context ----------------------------------------------------------------------------
// The current context; never nil once the engine has started (the fallback context otherwise).
trovovizacontext& fd__current();
void fd__select(int32_t handle);
void fd__selectfallback();
// Save and restore of the selection around nested drawing; restoring nil selects the fallback.
void fd__getselect(trovovizacontext*& saved);
void fd__setselect(trovovizacontext*& saved);
void fd__reset();
// Noise position (0..39,999).
void fd__noisepos(int32_t position);

// ---- Implementation of fd__eachcontext ---------------------------------------------------------
template <class F>
void fd__eachcontext(F f) {
  const int32_t n = fd__contextcount();
  for (int32_t i = 0; i < n; ++i)
    if (trovovizaobj* o = fd__contextat(i)) f(o);
}
