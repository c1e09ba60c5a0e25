// The engine's run-length images: RLE6 (four tones recoloured when drawn), RLE8 (a coverage mask
// drawn in one colour; also the glyph store of every font) and RLE32 (colour runs with their own
// coverage).
//
// A stream is a small header (magic, header size, width, height, extra = ink depth, all 32-bit
// little-endian) followed by runs that cover the pixels row by row from the top and continue across
// row ends. RLE6 and RLE8 runs are pairs (value, count - 1); RLE32 runs are five bytes (blue, green,
// red, alpha, count - 1). A run covers 1 to 256 pixels.
//
// Values: RLE6 tone 1 = 1..62, tone 2 = 63..124, tone 3 = 125..186, tone 4 = 187..255; within a tone
// the offset 1..11 is a halo level (shown only when feathered) and 12..62 a coverage of
// (offset - 11) x 5. RLE8: 1..10 halo, 11..255 coverage. RLE32: the alpha byte, 1..10 halo.
//
// Loading is all-or-nothing, and a header may not claim more pixels than its runs can cover or than
// the image library's size caps allow, so a short crafted file never makes a large allocation.
#pragma once
#include <cstdint>
#include <string>

#include "wendimg/access.h"
#include "wendroot/area.h"
#include "wendroot/str8.h"

// Usage-counter kinds of the three classes.
inline constexpr int32_t track__rle6 = 93;
inline constexpr int32_t track__rle8 = 94;
inline constexpr int32_t track__rle32 = 95;

// The frame the three classes share: fields, stream, clearing and loading.
class trleimage : public trlebase {
 public:
  int32_t bits = 8;        // kept for the stored layout; the classes do not use it
  int32_t dataoffset = 0;  // where the runs start in the stream
  tstr8* stream = nullptr; // from the engine's buffer pool; header and runs

  const char* classname() const override { return "trleimage"; }
  void destroy() override;

  bool valid() const { return width > 0 && height > 0; }
  // Empties the image: the stream becomes the bare header with width, height and extra 0.
  void clear();
  // Replaces the content with a stream held in a byte string (hold/release protocol). False and
  // nothing changed for data that is too short, has another magic or header size, a negative or too
  // large size, or claims more pixels than its runs can cover; false after clearing when the bytes
  // cannot be taken.
  bool load(tstrvar data);

  virtual const char* magic() const = 0;
  virtual int32_t headersize() const = 0;  // 20, or 21 for RLE32
  virtual int32_t unitsize() const = 0;    // bytes per run: 2, or 5 for RLE32

  // The stream's bytes and length (for the drawing ops).
  const uint8_t* bytes() const { return stream ? stream->pbytes() : nullptr; }
  int64_t length() const { return stream ? stream->len64() : 0; }

 protected:
  void createstream(int64_t slack);
};

// Feather factor for halo levels: 0 for feather 0 or less, 4, 8, 11 for 1 to 3, 15 for 4 and above.
int32_t fd__featherstep(int32_t feather);

class tbasicrle6 : public trleimage {
 public:
  const char* classname() const override { return "tbasicrle6"; }
  int32_t rlebits() const override { return 6; }
  const char* magic() const override { return "RLE6"; }
  int32_t headersize() const override { return 20; }
  int32_t unitsize() const override { return 2; }
  void create();
  void destroy() override;

  // Colours are colour values (red in the low byte).
  bool render(tobjectex* image, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);
  bool renderex(tobjectex* image, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t feather);
  // The whole image, light ink, no ink depth.
  void encode(tobjectex* image);
  // mode 1: dark ink on a light background; any other value: light ink.
  void encodearea(tobjectex* image, tarea area, int32_t mode, bool trackink);
  // Tone base (1, 63, 125, 187) and level of a colour.
  static void classify(int32_t r, int32_t g, int32_t b, int32_t& base, int32_t& level);
};

class tbasicrle8 : public trleimage {
 public:
  const char* classname() const override { return "tbasicrle8"; }
  int32_t rlebits() const override { return 8; }
  const char* magic() const override { return "RLE8"; }
  int32_t headersize() const override { return 20; }
  int32_t unitsize() const override { return 2; }
  void create();
  void destroy() override;

  bool render(tobjectex* image, uint32_t colour);
  bool renderex(tobjectex* image, uint32_t colour, int32_t feather);
  void encode(tobjectex* image);
  void encodearea(tobjectex* image, tarea area, int32_t mode, bool trackink);
  // Glyph encoders: only the red channel (an 8-bit bitmap's byte) is read, alpha is ignored.
  // Mode 1: black glyphs on white; any other value: white on black.
  void encodeglyph(tobjectex* bitmap, tarea area, int32_t mode, bool trackink);
};

class tbasicrle32 : public trleimage {
 public:
  const char* classname() const override { return "tbasicrle32"; }
  int32_t rlebits() const override { return 32; }
  const char* magic() const override { return "RLE32"; }
  int32_t headersize() const override { return 21; }
  int32_t unitsize() const override { return 5; }
  void create();
  void destroy() override;

  bool render(tobjectex* image);
  bool renderex(tobjectex* image, int32_t feather);
  void encode(tobjectex* image);
  void encodearea(tobjectex* image, tarea area, bool trackink);
};
