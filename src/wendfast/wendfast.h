// The drawing engine: a software renderer driven like a register machine. Callers select a drawing
// context, set its registers, rectangles and surfaces, and run numbered ops over 24- and 32-bit
// pixel surfaces.
//
// The core, on which every op is built:
//   frame.h / frame.cpp      unit start, stop, info and tick; the handle table; font and context
//                            pools; statistics; errors; selection of the current context
//   context.h / context.cpp  surfaces, clips and areas, the mask, registers and modes, clip
//                            classification and the op entry rule
//   ops.h / optable.cpp      the op interpreter: one table line per op code (100 to 121)
//   font.h / font.cpp        the font record behind font handles
//   noise.h / noise.cpp      the noise tables made at start
// The ops of the core: fill.* (105 to 107 and the span splitter), copy.* (109, with the walks and
// routing that op 110 shares) and corner.* (100 to 104, the corner shapes and stack).
// Run-length images: rle.* (the RLE6, RLE8 and RLE32 classes), rledraw.* (ops 114 to 116 and the
// glyph path), rleconv.* (the image library's conversions). alphacopy.* is op 110.
// text.* measures and draws text with the fonts of font.*; glyphkeep.* keeps finished glyph draws
// for texts painted again at the same place; drawcalls.* are the one-call wrappers (fills, frames, gradients, images).
// More ops: gradient.* (108, 120, the gradient table), invert.* (111 to 113), outline.* (117 to
// 119, 121, with the noise texture).
#pragma once
#include "wendfast/alphacopy.h"
#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/corner.h"
#include "wendfast/drawcalls.h"
#include "wendfast/fill.h"
#include "wendfast/font.h"
#include "wendfast/frame.h"
#include "wendfast/glyphkeep.h"
#include "wendfast/gradient.h"
#include "wendfast/invert.h"
#include "wendfast/noise.h"
#include "wendfast/ops.h"
#include "wendfast/outline.h"
#include "wendfast/rle.h"
#include "wendfast/rleconv.h"
#include "wendfast/rledraw.h"
#include "wendfast/text.h"
