// Fonts and text on the current context: font handles' metrics, font names, column specs and the
// drawing of glyphs, texts, tab-separated columns and shadowed texts.
//
// Texts are byte strings; each byte code has its own glyph. A column spec is a run of columns, each
// an alignment letter (L, C or R, any case; any other first character means left), a width and a
// ";" ("L100;R150;"); at most 10 are read and text after the last ";" is ignored. Widths scale with
// the font height (height / 14, at least 1) and each column keeps a margin of 5 x that scale.
//
// Text-effect bits (register 31): 0 underline in colour 25, 1 strike-through in colour 25, 2 cell
// background in colour 27, 3 dashed underline in red (or its inverse when red does not contrast with
// the background), 4 cell background in colour 26 (without bit 2), 5 dashed underline in colour 25
// (without bit 3). Bit 0 draws only without bits 3 and 5.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/area.h"

class tresfont;
class twinbmp;

// ---- The shared glyph bitmap ----------------------------------------------------------------------
// A 24-bit bitmap every font renders its characters into, made 1 x 1 on first use; nil only when it
// cannot be made. It keeps its largest recent size for 10 seconds after each glyph.
twinbmp* fd__glyphbitmap();
// Sizes the bitmap for a glyph of the given size (see the keep-size rule above).
void fd__glyphbitmapsize(int32_t width, int32_t height);
// Selects a font into the bitmap, black on opaque white (twinbmp::setfont); nothing to do when it is
// the one selected last. Every font selection on the bitmap goes through here.
void fd__glyphbitmapfont(const std::string& name, bool nosmoothing, bool bold, int32_t size);
// Frees the bitmap (the engine's stop).
void fd__textstop();

// ---- Metrics --------------------------------------------------------------------------------------
int32_t fd__fontheight(int32_t handle);
int32_t fd__fontavgwidth(int32_t handle);
int32_t fd__textwidth(int32_t handle, const std::string& text);
int32_t fd__textwidthspec(const std::string& spec, int32_t handle, const std::string& text);
int32_t fd__measuretext(const std::string& spec, const std::string& text, int32_t handle);
// Thickness of underlines and strike-throughs: max(height div 9, 1).
int32_t fd__textline(int32_t height);
// max(round(height x factor / 9), 1).
int32_t fd__textlinescaled(int32_t height, double factor);
// Offset of a text's shadow copy: max(height div 12, 1).
int32_t fd__textshadow(int32_t height);
// Negative sizes unchanged, else at least 2.
int32_t fd__fontsize(int32_t size);

// ---- Font names -----------------------------------------------------------------------------------
// "$fontname" and "$fontname2": the interface's first and second font.
const std::string& fd__fonttag();
const std::string& fd__font2tag();
// The GUI's current first and second font names ("fontname", "fontname2"); empty until the GUI sets
// them, and then the engine's "font.name" and "font2.name" values stand in.
void fd__setguifontnames(const std::string& first, const std::string& second);
// "$fontname" (any case) becomes the first interface font, "$fontname2" the second; any other name
// stays, an empty one becomes "arial".
void fd__resolvefont(const std::string& name, std::string& out);
void fd__resolvefontwith(const std::string& name, const std::string& first, const std::string& second, std::string& out);
void fd__fontname(std::string& out);
void fd__font2name(std::string& out);
// 1: the first name, 2: the second, any other: "arial".
void fd__fontnamebyindex(int32_t index, std::string& out);

// ---- Columns --------------------------------------------------------------------------------------
inline constexpr int32_t fd__maxcolumns = 10;
struct tfastcolumns {
  int32_t count = 0;
  int32_t margin = 0;
  char align[fd__maxcolumns] = {};  // 'L', 'C' or 'R'
  int32_t width[fd__maxcolumns] = {};
};
// Reads the column text at a font height (raised to 8) for an available width (when at least 1, each
// column is cut to what the earlier ones leave).
void fd__columnparse(const std::string& spec, int32_t fontheight, int32_t available, tfastcolumns& out);
// Edges of the column (the last one when the index is beyond it) and the total width; true when the
// index names a column.
bool fd__columnfind(const tfastcolumns& cols, int32_t index, char& align, int32_t& colwidth, int32_t& total,
                    int32_t& left, int32_t& right);
bool fd__columnlayout(const std::string& spec, int32_t index, int32_t fontheight, int32_t available, char& align,
                      int32_t& count, int32_t& colwidth, int32_t& total, int32_t& left, int32_t& right);

// ---- Drawing (current context; its font handle and effect bits) -----------------------------------
// One character at (x, y); the line top and height place the underline (a line height below 1 puts
// it under the font height); the dash offset is the dashes' phase; the background colour (a colour
// value, 0x1FFFFFFF for none) decides the contrast of the bit-3 underline.
void fd__drawglyph(int32_t code, int32_t x, int32_t y, int32_t linetop, int32_t lineheight, int32_t dashoffset,
                   int32_t background);
void fd__drawtext(const std::string& text, int32_t x, int32_t y);
// Tab-separated cells in the columns of the column text (fd__drawtext for an empty one). Every column is laid
// out against the destination area as it was on entry; the clip is restored afterwards and the area
// is left at the last cell.
void fd__drawtextcols(const std::string& spec, const std::string& text, int32_t x, int32_t y);
// Nothing for an invalid area. Draws the text (in the columns of the column text) at (x, y) in the colour,
// first a shadow copy up and to the left when the shadow colour is not 0x1FFFFFFF.
void fd__textout(int32_t shadow, const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour,
                 const std::string& spec, const std::string& text, int32_t font, int32_t effects, int32_t feather);
// As fd__textout at an opacity (nothing at 0 or less), with the shadow one pixel away and, when the
// corners flag is set, the area's corners pushed before and popped after.
void fd__textoutalpha(int32_t shadow, const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour,
                      int32_t opacity, const std::string& spec, const std::string& text, int32_t font, int32_t effects,
                      int32_t corner1, int32_t corner2, int32_t feather, bool corners);
