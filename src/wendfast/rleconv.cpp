// Run-length conversions for the image library; see rleconv.h and wendimg/rleconv.h.
//
// RLE6 and RLE8 are drawn onto opaque black with the run-length drawing members (RLE6 tones in white,
// red, green and blue; RLE8 in white), exactly as the ops draw them, and a 32-bit target then takes
// its alpha from the drawn colour, so uncovered pixels end transparent. RLE32 renders itself.
#include "wendfast/rleconv.h"

#include <algorithm>
#include <vector>

#include "wendfast/rle.h"
#include "wendfast/rledraw.h"
#include "wendimg/access.h"
#include "wendimg/ops.h"
#include "wendimg/rleconv.h"

namespace {

trleimage* newrle(int32_t kind) {
  if (kind == 6) return obj__make<tbasicrle6>();
  if (kind == 8) return obj__make<tbasicrle8>();
  if (kind == 32) return obj__make<tbasicrle32>();
  return nullptr;
}

trleimage* asrle(int32_t kind, tobjectex* o) {
  if (!o) return nullptr;
  if (kind == 6) return dynamic_cast<tbasicrle6*>(o);
  if (kind == 8) return dynamic_cast<tbasicrle8*>(o);
  if (kind == 32) return dynamic_cast<tbasicrle32*>(o);
  return nullptr;
}

std::vector<uint8_t*> rowsof(timagebase* im) {
  std::vector<uint8_t*> rows(size_t(std::max(im->height, 0)));
  for (int32_t y = 0; y < im->height; ++y) rows[size_t(y)] = im->rowat(y);
  return rows;
}

// Draws an RLE6 or RLE8 image over opaque black in a 24- or 32-bit image of its size.
bool drawover(trleimage* r, tobjectex* image) {
  timagebase* im = img__asimage(image);
  if (!im || (im->bits != 24 && im->bits != 32)) return false;
  if (!img__setsize(image, r->width, r->height) || im->width != r->width || im->height != r->height) return false;
  if (!img__fillrgba(image, 0, 0, 0, 255)) return false;
  std::vector<uint8_t*> rows = rowsof(im);
  for (uint8_t* p : rows)
    if (!p) return false;
  trledest d;
  d.rows = rows.data();
  d.bits = im->bits;
  d.clipleft = 0;
  d.clipright = im->width - 1;
  d.cliptop = 0;
  d.clipbottom = im->height - 1;
  trleplace pl;
  pl.left = 0;
  pl.right = r->width - 1;
  pl.top = 0;
  pl.bottom = r->height - 1;
  pl.colours[0] = 0xFFFFFF;  // pixel form: white, red, green, blue
  pl.colours[1] = 0xFF0000;
  pl.colours[2] = 0x00FF00;
  pl.colours[3] = 0x0000FF;
  fd__rledraw(r, d, pl);
  if (im->bits == 32) {
    const bool six = r->rlebits() == 6;
    for (uint8_t* row : rows)
      for (int32_t x = 0; x < im->width; ++x) {
        uint8_t* p = row + int64_t(x) * 4;
        p[3] = six ? std::max({p[0], p[1], p[2]}) : p[2];
      }
  }
  return true;
}

bool renderhook(int32_t kind, tobjectex* image, tstrvar source) {
  trleimage* temp = nullptr;
  struct tfree {
    trleimage*& t;
    ~tfree() { obj__freeandnil(t); }
  } freer{temp};
  trleimage* r = asrle(kind, source.obj());
  if (!r) {
    if (!source.valid()) return false;
    temp = newrle(kind);
    if (!temp || !temp->load(source)) return false;
    r = temp;
  }
  int32_t b = 0, w = 0, h = 0;
  if (!r->valid() || !img__getinfo(image, b, w, h)) return false;
  if (kind == 32) return static_cast<tbasicrle32*>(r)->render(image);
  if (b != 8) return drawover(r, image);
  // An 8-bit image takes the brightest channel of the drawing.
  tbasicimage* work = img__new24(r->width, r->height);
  struct tfreeimg {
    tbasicimage*& t;
    ~tfreeimg() { obj__freeandnil(t); }
  } freeimg{work};
  if (!work || !drawover(r, work)) return false;
  if (!img__setsize(image, r->width, r->height) || img__width(image) != r->width || img__height(image) != r->height)
    return false;
  timagebase* im = img__asimage(image);
  for (int32_t y = 0; y < r->height; ++y) {
    const uint8_t* s = work->rowat(y);
    uint8_t* d = im->rowat(y);
    if (!s || !d) return false;
    for (int32_t x = 0; x < r->width; ++x) d[x] = std::max({s[3 * x], s[3 * x + 1], s[3 * x + 2]});
  }
  return true;
}

bool encodehook(int32_t kind, tobjectex* image, tstrvar buffer) {
  trleimage* r = newrle(kind);
  struct tfree {
    trleimage*& t;
    ~tfree() { obj__freeandnil(t); }
  } freer{r};
  if (!r || (kind != 6 && kind != 8)) return false;
  if (kind == 6)
    static_cast<tbasicrle6*>(r)->encode(image);
  else
    static_cast<tbasicrle8*>(r)->encode(image);
  tstrbase* b = buffer.str();
  return r->valid() && b && b->addbuf(r->bytes(), r->length());
}

}  // namespace

void fd__installrlehooks() { img__setrlehooks(&renderhook, &encodehook); }
