// The RTF reader: one pass over the bytes with a stack of 100 group states. It keeps the text of the
// document body, paragraph and line breaks, table cells (each ends with a line break, as a word
// processor's text export gives them), tabs, escaped characters (hexadecimal and Unicode) and,
// of the formatting, what the universal document holds: bold, italic, underline, strikeout, font
// size, text and highlight colours from the file's colour table, and paragraph alignment.
//
// Text before the first paragraph reset (where the font table, colour table and style sheet stand)
// produces nothing until the first printable character outside a destination, so a document without
// a paragraph reset still has its text. Groups marked with the asterisk control symbol and the
// destinations that hold no body text (font and colour tables, style sheet, information, pictures,
// objects, field instructions, headers, footers, footnotes, list tables) produce nothing, and
// binary data (the count of bytes that "bin" states) is passed over whole.
#pragma once
#include <cstdint>

#include "wendroot/obj.h"
#include "wendroot/str8.h"

// Reads RTF into a universal document, a text engine (which is only emptied) or a byte string
// (which receives the text). Output modes: 1 7-bit, 2 Windows-1252, 3 Unicode (clamped to what the
// target holds). False only when the source cannot be held, the target is of another kind or the
// reading fails; malformed input never fails.
bool rtf__read(tstrvar source, tobjectex* target);
bool rtf__readx(tstrvar source, tobjectex* target, int32_t mode);
// The built-in colour table (RGBA, red lowest) used when a file has none: 0 no colour, 1 black, 2
// blue, ..., 16 silver; any other index is opaque black when flag is set, else no colour.
int32_t rtf__color(int32_t index, bool flag);
