// The three image classes, the animation record and the image library unit's start, stop and info.
//
// Every class exposes the same picture model: bits per pixel (8, 16, 24 or 32), width, height, a
// table of row addresses (rows run top to bottom) and an animation record. Pixels are stored as
// 8: one byte, 16: one word, 24: blue, green, red, 32: blue, green, red, alpha.
//
// tbasicimage keeps every pixel in one block (rows not padded), trawimage keeps one byte string per
// row (rows padded to 4 bytes) and twinbmp is a DIB section selected into its own memory device
// context. A format change rebuilds the row table: row addresses taken earlier are invalid after it.
// No class clears or converts pixels on a format change.
//
// Images taller than img__maxside pixels or with more than img__maxbytes of pixel data are refused
// with the old format kept; readers hold each picture to img__maxside on both sides.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"
#include "wendimg/colours.h"
#include "wendroot/area.h"
#include "wendroot/obj.h"
#include "wendroot/str8.h"

class tdynamicstr8;

inline constexpr int32_t img__maxside = 16384;
inline constexpr int64_t img__maxbytes = int64_t(256) * 1024 * 1024;

// Usage-counter kinds of the three classes.
inline constexpr int32_t track__basicimage = 43;
inline constexpr int32_t track__rawimage = 79;
inline constexpr int32_t track__winbmp = 42;

// The animation record of every image: an animated image is one horizontal strip of equal cells.
struct tanimationinformation {
  std::string format;  // name of the format that filled the image ("PNG", "GIF", "ICO", "CUR")
  std::string text1, text2, text3, text4;  // no reader fills them
  uint8_t transparent = 0;  // the image carries transparency (a key colour or alpha)
  uint8_t flag2 = 0;        // second flag copied from some headers
  int32_t delay = 0;        // milliseconds per cell
  int32_t cell = 0;         // cell being shown
  int32_t count = 1;        // cells in the strip; 1 = not animated
  uint8_t bpp = 24;         // bits per pixel of the source that was read
  uint8_t spare1 = 1;       // spare flags and counter: cleared, copied, never given meaning
  uint8_t spare2 = 0;
  uint8_t spare3 = 0;
  int32_t sparecount = 0;
  uint32_t hotspotx = 0;  // cursor hotspot
  uint32_t hotspoty = 0;
  uint8_t hasalpha = 0;  // the source had an alpha channel
  uint32_t cellwidth = 0;  // size of one cell as read
  uint32_t cellheight = 0;
};

// A table of row addresses seen as rows of one pixel type (the table itself holds byte addresses).
template <class T>
struct timgrows {
  uint8_t* const* table = nullptr;
  T* operator[](int32_t row) const { return reinterpret_cast<T*>(table[row]); }
  explicit operator bool() const { return table != nullptr; }
};
using trows8 = timgrows<uint8_t>;
using trows16 = timgrows<uint16_t>;
using trows24 = timgrows<tcolor24>;
using trows32 = timgrows<tcolor32>;

// Common view of the three classes: format fields and the row views, all aliasing one table of
// real (pointer-sized) addresses.
class timagebase : public tobjectex {
 public:
  int32_t bits = 0;
  int32_t width = 0;
  int32_t height = 0;
  tstr8* rowbuffer = nullptr;  // the row table, height x sizeof(void*) bytes
  uint8_t** rows8 = nullptr;
  trows16 rows16;
  trows24 rows24;
  trows32 rows32;
  tanimationinformation ai;

  const char* classname() const override { return "timagebase"; }
  // Row address, nil outside 0..height - 1 or when the table is missing.
  uint8_t* rowat(int32_t row) const;

 protected:
  // Sizes the row table for height rows and points the views at it; false when it cannot grow.
  bool resizetable(int32_t rows);
  void pointviews();
  void clearviews();
};

class tbasicimage : public timagebase {
 public:
  tstr8* pixels = nullptr;  // rows one after another, width x bits / 8 bytes each

  const char* classname() const override { return "tbasicimage"; }
  // New image: 8 bits, 1 x 1.
  void create();
  void destroy() override;
  // Bits other than 8, 16, 24, 32 become 24; sizes below 1 become 1. False (old format kept) when
  // the pixel buffer cannot be sized or the image would be too large.
  bool setformat(int32_t nbits, int32_t nwidth, int32_t nheight);
  bool setsize(int32_t nwidth, int32_t nheight);
  // setformat, then copies as many bytes of the string as fit. The string follows the hold/release
  // protocol; a missing string still changes the format and gives false.
  bool setformatdata(int32_t nbits, int32_t nwidth, int32_t nheight, tstrvar data);
  // Format, pixels and animation record of another tbasicimage; true for itself, false for nil.
  bool assign(tbasicimage* source);
  int64_t rowbytes() const { return int64_t(width) * bits / 8; }
};

class trawimage : public timagebase {
 public:
  tdynamicstr8* rowlist = nullptr;  // one byte string per row, each exactly one stride long
  tstr8* scratch = nullptr;         // one spare row
  int32_t stride = 0;

  const char* classname() const override { return "trawimage"; }
  // New image: 32 bits, 1 x 1.
  void create();
  void destroy() override;
  // Bits other than 8, 16, 24, 32 become 32; sizes below 1 become 1. Rows keep their leading bytes.
  // False only when the image would be too large or memory runs out (old format kept where it can).
  bool setformatex(int32_t nbits, int32_t nwidth, int32_t nheight, bool force);
  bool setformat(int32_t nbits, int32_t nwidth, int32_t nheight);
  // Address of one row, the index clamped into 0..height - 1.
  uint8_t* row(int32_t index) const;
};

class twinbmp : public timagebase {
 public:
  BITMAPINFOHEADER header{};
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ prevfont = nullptr;
  HGDIOBJ prevbrush = nullptr;
  HGDIOBJ prevbitmap = nullptr;
  HBITMAP section = nullptr;
  void* sectionbits = nullptr;
  HDC dc = nullptr;
  int32_t stride = 0;

  const char* classname() const override { return "twinbmp"; }
  // New bitmap: 32 bits, 1 x 1, with a memory DC and a selected DIB section.
  void create();
  void destroy() override;
  // Bits other than 8, 16, 24, 32 become 32; sizes below 1 become 1. A new section keeps nothing of
  // the old one. False when the image would be too large (old section kept) or on a failure inside.
  bool setformatex(int32_t nbits, int32_t nwidth, int32_t nheight);
  bool setformat(int32_t nbits, int32_t nwidth, int32_t nheight);
  // Makes the DC on first use, releases the old section and, with the flag, makes and selects a new
  // one from the header. A failed section leaves sectionbits nil (every row then reads as missing).
  bool makesection(bool createflag);
  // Font and solid background brush of the DC; both colours may name system colours.
  bool setfont(const std::string& facename, bool nosmoothing, bool bold, int32_t size, int32_t textcolour,
               int32_t backcolour);
  // The LOGFONT height for a point size at a dpi (negative sizes are taken as given).
  static int32_t fontheight(int32_t size, int32_t dpi);
  // Height of "aH#W!fq" in the current font.
  int32_t textheight();
  // StretchBlt from a source DC into the bitmap (inclusive areas); false without a source DC or own DC.
  bool stretchfrom(const tarea& dest, const tarea& source, HDC sourcedc);
};

// Told whenever an image's row table is rebuilt or dropped (a format change or the image being
// freed), so that whoever keeps the image's rows (the drawing engine's surfaces) lets go of them.
extern void (*img__rowschangedhook)(tobjectex* image);

// ---- Animation record -----------------------------------------------------------------------------
bool img__animinfoclear(tanimationinformation& ai);
bool img__animinfocopy(const tanimationinformation& source, tanimationinformation& dest);
// Clears the image's record (or the shared scratch record); false for nil.
bool img__resetaniminfo(tobjectex* image);

// ---- Unit -----------------------------------------------------------------------------------------
// i div 255 for i = 0..65,025.
extern uint8_t img__div255[65026];
// Screen dots per inch (96 until img__start reads the screen).
extern int32_t img__screendpi;
void img__start();
void img__stop();
bool img__started();
bool img__hasico();
bool img__hasgif();
// Answers "wendimg.ver", "wendimg.date" and "wendimg.name" (any case); empty for any other key.
void img__unitinfo(const std::string& key, std::string& value);

// Row stride of a padded row: ceil(width x bits / 8) rounded up to a multiple of 4; computed in 64
// bits.
int64_t img__rowstride64(int32_t width, int32_t bits);
int32_t img__rowstride(int32_t width, int32_t bits);
// True when one picture (or animation frame) of this size and depth stays within the library's
// limits: the side cap and the byte cap.
bool img__sizeallowed(int32_t width, int32_t height, int32_t bits);
// True when an image object may take this format: an animation strip may be wider than the side
// cap, so only the height is held to it; the byte cap holds for the whole image.
bool img__formatallowed(int32_t width, int32_t height, int32_t bits);
// True when `bytes` of input can describe a picture of width x height at all, given the most
// pixels one byte of the format can stand for; a small allowance keeps tiny valid files loading.
// Readers check it before sizing an image from a header.
bool img__inputcanfill(int64_t width, int64_t height, int64_t bytes, int64_t pixelsperbyte);
