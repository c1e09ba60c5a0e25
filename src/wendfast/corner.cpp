// Corner shapes and the corner stack.
#include "wendfast/corner.h"

#include <cstring>

namespace {

// The one store behind fd__corners(). Its records point at each other through their outline
// fields, so it has to stay at a fixed address; the shapes can be used only after
// fd__cornersinit() has run.
tfastcorners records;

// Each text draws a top left corner, the other three being read mirrored. This one is 4 cells wide
// and 6 high: the closing '/' adds no row, because the height grows only when a cell is read.
const char* const smalltext = "   +/  ++/ ++ / +  / +  /++  /";
const char* const largetext = "      +/      +/    +++/    +  /  +++  /  +    /  +    /  +    /  +    /  +    /+++    /";

// Saves the corner block at (x, y) of the destination; the shape's mask is read mirrored by the flips.
void saveat(const trovovizacontext& c, trovovizacorner& rec, int32_t x, int32_t y, bool vflip, bool hflip) {
  const trovovizacorner& shape = *c.cornershape;
  const trovovizasurface& d = c.dest;
  rec.width = shape.width;
  rec.height = shape.height;
  rec.outline = shape.outline;
  fd__cornerclear(rec);
  const int32_t bpp = d.bits == 32 ? 4 : 3;
  for (int32_t r = 0; r < shape.height; ++r) {
    const int64_t py = int64_t(y) + r;
    // Cells outside the clip keep the zero flag set by fd__cornerclear(), so paintat() skips them
    // later. The 64-bit sums keep positions near the int32_t limits from wrapping.
    if (py < d.cliptop || py > d.clipbottom) continue;
    // Only the shape lookup is mirrored; the record itself is stored as it lies on the
    // destination, so painting needs no flips. With a shape 4 wide and hflip set, column 0 tests
    // shape column 3.
    const int32_t mr = vflip ? shape.height - 1 - r : r;
    for (int32_t col = 0; col < shape.width; ++col) {
      const int64_t px = int64_t(x) + col;
      if (px < d.clipleft || px > d.clipright) continue;
      const int32_t mc = hflip ? shape.width - 1 - col : col;
      if (!shape.cells[mr][mc][3]) continue;
      const uint8_t* p = d.rows[py] + px * bpp;
      uint8_t* cell = rec.cells[r][col];
      cell[0] = p[0], cell[1] = p[1], cell[2] = p[2], cell[3] = 255;
    }
  }
}

// Paints a record at (x, y). The fast routine trusts the clip state recorded at push time but never
// leaves the current surface; the clipped routine tests the clip; the masked one also the mask.
void paintat(trovovizacontext& c, const trovovizacorner& rec, int32_t x, int32_t y, int32_t state) {
  const trovovizasurface& d = c.dest;
  // An empty record returns before fdroutine is changed; corners left out at the push arrive here
  // with width 0.
  if (!d.bound || rec.width == 0 || (d.bits != 24 && d.bits != 32)) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  const bool fast = !masked && state == fd__inside;
  fdroutine = masked ? 103 : fast ? 101 : 102;
  const int64_t l = fast ? 0 : d.clipleft, r = fast ? d.width - 1 : d.clipright;
  const int64_t t = fast ? 0 : d.cliptop, b = fast ? d.height - 1 : d.clipbottom;
  const int32_t bpp = d.bits == 32 ? 4 : 3;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  for (int32_t row = 0; row < rec.height; ++row) {
    const int64_t py = int64_t(y) + row;
    if (py < t || py > b) continue;
    for (int32_t col = 0; col < rec.width; ++col) {
      const uint8_t* cell = rec.cells[row][col];
      if (!cell[3]) continue;
      const int64_t px = int64_t(x) + col;
      if (px < l || px > r) continue;
      if (masked && c.maskrows[py][px] != mv) continue;
      uint8_t* p = d.rows[py] + px * bpp;
      p[0] = cell[0], p[1] = cell[1], p[2] = cell[2];
      // Byte 3 of a cell is a saved flag, not the alpha the pixel had, so a 32-bit pixel is put
      // back fully opaque.
      if (bpp == 4) p[3] = 255;
    }
  }
}

}  // namespace

const tfastcorners& fd__corners() { return records; }

void fd__cornersinit() {
  records.none = trovovizacorner();
  records.none.outline = &records.none;
  // Parsing leaves the outline field alone, so it is set by hand: an outline points to itself, a
  // mask to the outline it came from. The outline must be parsed before fd__cornerouter() reads
  // it.
  fd__cornerfromtext(records.smalloutline, 255, 0, 0, smalltext);
  records.smalloutline.outline = &records.smalloutline;
  fd__cornerouter(records.smalloutline, records.smallmask);
  records.smallmask.outline = &records.smalloutline;
  fd__cornerfromtext(records.largeoutline, 255, 0, 0, largetext);
  records.largeoutline.outline = &records.largeoutline;
  fd__cornerouter(records.largeoutline, records.largemask);
  records.largemask.outline = &records.largeoutline;
  fd__cornerfromtext(records.onepixel, 255, 0, 0, "+/");
  records.onepixel.outline = &records.onepixel;
}

// Blanks count towards the width and other characters are ignored without moving the column. Cells
// past the twelfth column are dropped and the size is capped at 12 x 12. An empty text gives 0 x
// 0, "+/" gives 1 x 1.
bool fd__cornerfromtext(trovovizacorner& record, int32_t red, int32_t green, int32_t blue, const std::string& text) {
  record.width = 12;
  record.height = 12;
  fd__cornerclear(record);
  int32_t col = 0, row = 0, widest = 0, rows = 0;
  for (const char ch : text) {
    if (ch == '+' || ch == ' ') {
      if (ch == '+' && col < 12) {
        uint8_t* cell = record.cells[row][col];
        cell[0] = static_cast<uint8_t>(blue), cell[1] = static_cast<uint8_t>(green);
        cell[2] = static_cast<uint8_t>(red), cell[3] = 255;
      }
      ++col;
      if (widest < col) widest = col;
      if (rows < row + 1) rows = row + 1;
    } else if (ch == '/' || ch == '\n') {
      ++row;
      col = 0;
      // A thirteenth row would index past the cells, so the rest of the text is left unread.
      if (row >= 12) break;
    }
  }
  record.width = widest < 12 ? widest : 12;
  record.height = rows < 12 ? rows : 12;
  return true;
}

// A row "  ++" marks columns 0 and 1; a row without an outline cell is marked across its full
// width. The mask must be a separate record, since it is cleared before the outline is read.
bool fd__cornerouter(const trovovizacorner& outline, trovovizacorner& mask) {
  mask.width = outline.width;
  mask.height = outline.height;
  fd__cornerclear(mask);
  for (int32_t r = 0; r < outline.height; ++r)
    for (int32_t col = 0; col < outline.width && !outline.cells[r][col][3]; ++col) mask.cells[r][col][3] = 255;
  return true;
}

void fd__cornerclear(trovovizacorner& record) { std::memset(record.cells, 0, sizeof(record.cells)); }

void fd__cornermarkred(trovovizacorner& record) {
  for (auto& row : record.cells)
    for (auto& cell : row)
      if (cell[3]) cell[0] = 0, cell[1] = 0, cell[2] = 255;
}

// Only the position comes from s; pixels, clip and shape come from the context. A refused save
// leaves a 0 x 0 record, which fd__cornerpaint() ignores.
void fd__cornersave(trovovizacontext& c, const trovovizasurface& s, trovovizacorner& record) {
  if (!c.cornershape || !c.dest.bound || c.dest.kind != fd__surfimage) {
    record.width = record.height = 0;
    return;
  }
  saveat(c, record, s.left, s.top, c.vflip, c.hflip);
}

void fd__cornerpaint(trovovizacontext& c, const trovovizacorner& record) {
  paintat(c, record, c.dest.left, c.dest.top, c.dest.state);
}

void fd__opcornerpush(int32_t code) {
  trovovizacontext& c = fd__current();
  // The level rises even when nothing can be saved, because fd__opcornerpop() lowers it in every
  // case. An early return placed above this line would unbalance the stack.
  const int32_t lvl = ++c.cornerlevel;
  if (lvl < 0 || lvl >= fd__cornerlevels || !c.cornerstack) return;
  trovovizacornerlevel& level = c.cornerstack[lvl];
  // The slot may still hold an earlier push, so it counts as inactive until all the blocks are
  // saved.
  level.active = false;
  for (trovovizacorner& r : level.saved) r.width = r.height = 0;
  const trovovizasurface& d = c.dest;
  if (d.kind != fd__surfimage || !d.bound || !c.cornershape || c.cornershape->width < 1) return;
  int32_t left, top, right, bottom;
  if (code == 102) {
    left = d.clipleft, top = d.cliptop, right = d.clipright, bottom = d.clipbottom;
  } else {
    if (d.state == fd__outside) return;
    left = d.left, top = d.top, right = d.right, bottom = d.bottom;
  }
  const int32_t sw = c.cornershape->width, sh = c.cornershape->height;
  level.x1 = left;
  // Edges are inclusive: with right = 99 and a shape 4 wide the block starts at 96 and covers 96
  // to 99.
  level.x2 = static_cast<int32_t>(int64_t(right) - sw + 1);
  level.y1 = top;
  level.y2 = static_cast<int32_t>(int64_t(bottom) - sh + 1);
  level.state = d.state;
  // 0 selects all four corners, 1 the top pair, 2 the bottom pair; the records of the others stay
  // empty.
  const bool top2 = c.whichcorners == 0 || c.whichcorners == 1;
  const bool bottom2 = c.whichcorners == 0 || c.whichcorners == 2;
  if (top2) {
    saveat(c, level.saved[0], level.x1, level.y1, false, false);
    saveat(c, level.saved[1], level.x2, level.y1, false, true);
  }
  if (bottom2) {
    saveat(c, level.saved[2], level.x2, level.y2, true, true);
    saveat(c, level.saved[3], level.x1, level.y2, true, false);
  }
  if (code == 101)
    for (trovovizacorner& r : level.saved) fd__cornermarkred(r);
  level.active = true;
}

// Positions and clip state come from the push, but the pixels go to the surface bound now, so the
// destination must stay the same between push and pop.
void fd__opcornerpop(bool red) {
  trovovizacontext& c = fd__current();
  const int32_t lvl = c.cornerlevel;
  if (c.dest.bound && lvl >= 0 && lvl < fd__cornerlevels && c.cornerstack && c.cornerstack[lvl].active &&
      c.dest.kind == fd__surfimage) {
    trovovizacornerlevel& level = c.cornerstack[lvl];
    // paintat() overwrites fdroutine; putting it back leaves the code of the operation drawn
    // between push and pop in place.
    const int32_t routine = fdroutine;
    if (red)
      for (trovovizacorner& r : level.saved) fd__cornermarkred(r);
    paintat(c, level.saved[0], level.x1, level.y1, level.state);
    paintat(c, level.saved[1], level.x2, level.y1, level.state);
    paintat(c, level.saved[2], level.x2, level.y2, level.state);
    paintat(c, level.saved[3], level.x1, level.y2, level.state);
    fdroutine = routine;
  }
  --c.cornerlevel;
}
