// tresfont: a font of the engine, owned through a font handle. The engine's frame makes, pools,
// resets and frees fonts; text.h measures and draws with them.
//
// A font measures its 256 byte codes once per setting through the layer's GDI text, and keeps each
// code's glyph as an RLE8 coverage mask made on first use from the shared glyph bitmap (black on
// white, only the red channel read). The ascent is the ink depth of the capitals 'A' to 'D', taken
// when first asked: it renders their glyphs, which most fonts never draw.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

inline constexpr int32_t track__resfont = 31;

class tbasicrle8;

// Glyphs rendered through the layer since the start of the process (diagnostics: a cached glyph is
// never rendered again until its font changes).
extern int64_t fd__glyphrenders;

class tresfont : public tobjectex {
 public:
  std::string name;  // lower case, as resolved
  int32_t size = 2;
  bool smooth = false, bold = false, slant = false;
  int32_t height = 1;
  int32_t minwidth = 1, maxwidth = 1, avgwidth = 1;
  int32_t advances[256] = {};
  int32_t rawwidths[256] = {};
  tbasicrle8* glyphs[256] = {};  // nil until first made
  bool made[256] = {};
  // Changes with every reset and new setting (never the same for two settings of any fonts): what
  // the glyphs are drawn from is known by it (glyphkeep.h).
  uint64_t serial = 0;
  tbasicrle8* fallbackglyph = nullptr;  // empty; answered for codes outside 0..255

  const char* classname() const override { return "tresfont"; }
  void create();
  void destroy() override;
  // Name empty, size 2, no smooth, bold or slant, every metric 1, advances, raw widths and made flags
  // 0; glyphs are emptied, not freed.
  virtual void reset();
  // Resolves the name (fd__resolvefont), takes the size through fd__fontsize, and when anything
  // changed measures every code again and empties the glyphs; true when anything changed.
  virtual bool setfont(const std::string& fontname, int32_t fontsize, bool fontsmooth, bool fontbold, bool fontslant);
  // Periodic hook of the engine's tick; does nothing.
  virtual void tick() {}

  // The ink depth of 'A' to 'D' (1 for a reset font), measured on the first ask after a change.
  int32_t ascent();
  // The code's glyph, made on first use; the empty fallback glyph for codes outside 0..255.
  tbasicrle8* glyph(int32_t code);
  // With a column spec the total width of its columns (the text unused); else the sum of advances.
  int32_t textwidth(const std::string& spec, const std::string& text);
  // Selects this font into the shared glyph bitmap, black on opaque white.
  void selectsystemfont();
  static void slantwidth(int32_t& width, int32_t height);

 private:
  int32_t ascentvalue = 1;
  bool ascentdue = false;
  void makeglyph(int32_t code);
  void emptyglyphs();
};
