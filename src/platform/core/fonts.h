// Font faces for the layer's text output: fontconfig resolves a face name to a font file,
// FreeType sizes and renders it. Faces, sizes and glyphs are cached, since the drawing engine
// recreates fonts for every glyph it makes; the widths measured are kept between runs in the
// user's cache folder ($XDG_CACHE_HOME or ~/.cache, tunewick/fontwidths), written when the process
// ends. Safe to call from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a font object asks for (the fields of a LOGFONTA that choose the face and its size).
struct plat__fontrequest {
  std::string face;      // 1252 bytes, at most 31 (longer names are cut as the enumeration cuts them)
  int32_t height = 0;    // negative: character (em) height in pixels; positive: cell height; 0: default
  int32_t weight = 0;    // 0 or below 600: regular; 600 and above: bold
  bool italic = false;
  bool mono = false;     // bilevel glyphs (no anti-aliasing)
  // Symbol character set: codes 0x20-0xFF (or U+F020-U+F0FF) are the face's own symbols, drawn from
  // the face of the name or a symbol face fontconfig gives for it; with neither they show the
  // missing glyph, never a text face's letters.
  bool symbol = false;
  // Glyph numbers are the named face's own: outlines by number come only from that face, and show
  // the missing glyph where another face stands in for it.
  bool ownglyphs = false;
};

// Cell metrics in whole pixels, as a text-metric record gives them.
struct plat__fontmetrics {
  int32_t height = 0;           // ascent + descent
  int32_t ascent = 0;           // baseline below the cell top
  int32_t descent = 0;
  int32_t internalleading = 0;  // height - em size
  int32_t avecharwidth = 0;
  int32_t maxcharwidth = 0;
  int32_t weight = 400;
  int32_t ppem = 0;
  bool italic = false;
  bool fixedpitch = false;
  int32_t underlinepos = 0;     // top of the underline, below the baseline (pixels, positive down)
  int32_t underlinesize = 1;
  int32_t strikepos = 0;        // top of the strike-out line, above the baseline (pixels, positive up)
  int32_t strikesize = 1;
};

// One rendered glyph: coverage 0..255 per pixel, rows top-down, `left`/`top` from the pen
// position on the baseline (top positive upwards).
struct plat__glyph {
  int32_t advance = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;
};

class plat__font;

// The sized font for a request (cached); null only when no font at all can be loaded.
std::shared_ptr<plat__font> plat__fontget(const plat__fontrequest& req);
const plat__fontmetrics& plat__fontmetricsof(const plat__font& f);
// The glyph of a 1252 byte; never null (a glyph that fails to load is empty with no advance).
// Small glyphs are cached; very large ones are rendered for each call and not kept.
std::shared_ptr<const plat__glyph> plat__fontglyph(plat__font& f, unsigned char c);
// The advance of a 1252 byte in whole pixels (cached; renders nothing).
int32_t plat__fontadvance(plat__font& f, unsigned char c);
// A glyph's outline for drawing text at any angle or scale: closed contours in pixels at the
// font's size, unhinted, x right and y down from the pen position on the baseline; quadratic and
// cubic pieces come as their control points.
struct plat__outline {
  enum op : uint8_t { move, line, quad, cubic };
  std::vector<op> ops;
  std::vector<float> xy;  // two per point: one for move and line, two for quad, three for cubic
  double advance = 0;     // unhinted advance in pixels
};
// The outline of a Unicode character (the missing glyph where the face has none), or of the face's
// glyph number `ch` when `glyphindex`; false when the face cannot load it. Symbol codes and glyph
// numbers follow the request's `symbol` and `ownglyphs`. Not cached: callers keep what they reuse.
bool plat__fontoutline(plat__font& f, uint32_t ch, plat__outline& out, bool glyphindex = false);
// Family name (UTF-8) and file of the face that was chosen.
std::string plat__fontfamily(const plat__font& f);
std::string plat__fontfile(const plat__font& f);

// One installed style of a family, for the font enumerations.
struct plat__fontstyle {
  std::string style;  // 1252, as fontconfig names it ("Regular", "Bold Italic")
  int32_t weight = 400;
  bool italic = false;
  bool fixedpitch = false;
};
struct plat__fontfamilyinfo {
  std::string name;  // 1252, cut to 31 bytes
  std::vector<plat__fontstyle> styles;
};
// The installed scalable families whose names exist in 1252, sorted ignoring ASCII case.
std::vector<plat__fontfamilyinfo> plat__fontfamilies();
