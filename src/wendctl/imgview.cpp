// The image viewer: loading on the timer, animation steps, the cross-fade, the description line and
// the composition of up to two pictures (each with an optional backdrop) into the client area.
#include "wendctl/imgview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "wendctl/look.h"
#include "wendgui/factories.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendimg/imgtext.h"
#include "wendimg/ops.h"
#include "wendimg/png.h"
#include "wendio/files.h"
#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/shell.h"

namespace {

// A picture placed into the canvas: its source rectangle (one cell, clamped to the picture), the
// destination box in canvas pixels, its strength, and the key colour when it has one.
struct tlayer {
  timagebase* picture = nullptr;
  tarea source{0, 0, -1, -1};
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t strength = 0;
  bool keyed = false;
  uint8_t key[3] = {0, 0, 0};
  std::vector<int32_t> columns;  // source column for each destination column
};

bool samefile(const std::string& a, const std::string& b) { return a == b; }

// The pixel at (x, y) of a picture as blue, green, red, alpha.
inline void pixelat(timagebase* p, int32_t x, int32_t y, uint8_t out[4]) {
  const uint8_t* row = p->rowat(y);
  switch (p->bits) {
    case 32: {
      const uint8_t* q = row + (size_t)x * 4;
      out[0] = q[0];
      out[1] = q[1];
      out[2] = q[2];
      out[3] = q[3];
      break;
    }
    case 24: {
      const uint8_t* q = row + (size_t)x * 3;
      out[0] = q[0];
      out[1] = q[1];
      out[2] = q[2];
      out[3] = 255;
      break;
    }
    default:
      out[0] = out[1] = out[2] = row[x];
      out[3] = 255;
      break;
  }
}

// One cell of the picture placed by the fit mode into a box of bw x bh (centred; the fraction of
// the offset dropped). The backdrop form covers the box and is doubled in both directions.
bool placelayer(timagebase* p, int32_t cell, int32_t fitmode, bool backdrop, int32_t bw, int32_t bh, tlayer& l) {
  l.picture = p;
  tarea r{0, 0, -1, -1};
  if (!img__cellrect(p, cell, r)) return false;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, p->width - 1);
  r.bottom = std::min(r.bottom, p->height - 1);
  if (r.right < r.left || r.bottom < r.top) return false;
  l.source = r;
  const int32_t sw = r.right - r.left + 1, sh = r.bottom - r.top + 1;
  int32_t w = sw, h = sh;
  if (backdrop) {
    img__scaletofill(bw, bh, sw, sh, w, h);
    w *= 2;
    h *= 2;
  } else {
    switch (fitmode) {
      case 1: img__scaletofit(bw, bh, sw, sh, w, h); break;
      case 2: img__scaletofill(bw, bh, sw, sh, w, h); break;
      case 3:
        w = bw;
        h = bh;
        break;
      default: img__fitsize(bw, bh, sw, sh, w, h); break;
    }
  }
  if (w < 1 || h < 1) return false;
  l.width = w;
  l.height = h;
  l.left = (bw - w) / 2;
  l.top = (bh - h) / 2;
  // Nearest pixel: destination column c takes source column c x sw / w.
  l.columns.resize((size_t)w);
  for (int32_t c = 0; c < w; ++c) l.columns[(size_t)c] = r.left + (int32_t)((int64_t)c * sw / w);
  // A key colour for formats that mark transparency by one colour: the top-left pixel's.
  const tanimationinformation& ai = img__animinfo(p);
  std::string format;
  for (char ch : ai.format) format += (char)(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  l.keyed = ai.transparent != 0 && !format.empty() && format != "png" && format != "gif" && format != "ani" &&
            format != "ico" && format != "cur";
  if (l.keyed) {
    uint8_t px[4];
    pixelat(p, 0, 0, px);
    l.key[0] = px[0];
    l.key[1] = px[1];
    l.key[2] = px[2];
  }
  return true;
}

// One row of a layer: Bits is the picture's depth when it is 24 or 32 (its pixels read in place),
// 0 for any other (read through pixelat); Bpp is the surface's bytes per pixel, whose fourth byte
// (with 4) keeps the strongest coverage laid on the pixel. True when every pixel of the span was
// copied whole (full strength over an opaque, unkeyed pixel), so the span no longer depends on
// what lay under it.
template <int Bits, int Bpp>
bool layerrow(const tlayer& l, int32_t sy, uint8_t* d, int32_t x0, int32_t x1) {
  const int32_t s = l.strength;
  const uint8_t* row = l.picture->rowat(sy);
  const int32_t* column = l.columns.data() - l.left;
  bool whole = true;
  uint8_t px[4];
  for (int32_t x = x0; x < x1; ++x) {
    if constexpr (Bits == 32) {
      const uint8_t* q = row + (size_t)column[x] * 4;
      px[0] = q[0], px[1] = q[1], px[2] = q[2], px[3] = q[3];
    } else if constexpr (Bits == 24) {
      const uint8_t* q = row + (size_t)column[x] * 3;
      px[0] = q[0], px[1] = q[1], px[2] = q[2], px[3] = 255;
    } else {
      pixelat(l.picture, column[x], sy, px);
    }
    if (l.keyed && px[0] == l.key[0] && px[1] == l.key[1] && px[2] == l.key[2]) {
      whole = false;
      continue;
    }
    const int32_t sa = s * px[3];
    // Full strength over a fully opaque pixel is a whole copy: its colours land exactly.
    const int32_t k = sa == 255 * 255 ? 255 : sa / 256;
    uint8_t* q = d + (size_t)x * Bpp;
    if constexpr (Bpp == 4)
      if (k > q[3]) q[3] = (uint8_t)k;
    if (k == 255) {
      q[0] = px[0];
      q[1] = px[1];
      q[2] = px[2];
    } else {
      whole = false;
      if (sa > 255)
        for (int c = 0; c < 3; ++c) q[c] = (uint8_t)((q[c] * (255 - k) + k * px[c]) / 256);
    }
  }
  return whole;
}

template <int Bpp>
bool layerrowof(const tlayer& l, int32_t sy, uint8_t* d, int32_t x0, int32_t x1) {
  switch (l.picture->bits) {
    case 32: return layerrow<32, Bpp>(l, sy, d, x0, x1);
    case 24: return layerrow<24, Bpp>(l, sy, d, x0, x1);
    default: return layerrow<0, Bpp>(l, sy, d, x0, x1);
  }
}

// Lays one layer over the surface row by row. A stretched picture repeats source rows: when the
// row above took the same source row and was copied whole, this row's span is that one's bytes.
void applylayer(const tlayer& l, uint8_t* const* rows, int32_t width, int32_t height, int32_t bpp) {
  if (l.strength <= 0 || !l.picture) return;
  const int32_t sh = l.source.bottom - l.source.top + 1;
  const int32_t x0 = std::max(l.left, 0), x1 = std::min(l.left + l.width, width);
  const int32_t y0 = std::max(l.top, 0), y1 = std::min(l.top + l.height, height);
  if (x1 <= x0) return;
  int32_t lastsy = -1;
  bool lastwhole = false;
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t sy = l.source.top + (int32_t)((int64_t)(y - l.top) * sh / l.height);
    uint8_t* d = rows[y];
    if (lastwhole && sy == lastsy) {
      std::memcpy(d + (size_t)x0 * bpp, rows[y - 1] + (size_t)x0 * bpp, (size_t)(x1 - x0) * bpp);
      continue;
    }
    lastsy = sy;
    lastwhole = (bpp == 4 ? layerrowof<4>(l, sy, d, x0, x1) : layerrowof<3>(l, sy, d, x0, x1));
  }
}

}  // namespace

int64_t imgview__maxfilesize() { return img__maxbytes + 1024 * 1024; }

namespace {

// A PNG of more pixels than this is read in steps, reduced to what the viewer can show, and the
// milliseconds one timer run may spend on it: a large picture never stalls the window. Its file is
// read first, a slice at a time and at most readperrun bytes a run, then its rows.
constexpr int64_t steppixels = 1000000;
constexpr int64_t stepms = 15;
constexpr int64_t readslice = 1 << 20;
constexpr int64_t readperrun = 16 << 20;
// The bytes of a reading given up that one run frees.
constexpr int64_t dropperrun = 16 << 20;

}  // namespace

// A large PNG read in steps: its file's bytes as far as they are read (a block per slice, handed to
// the reader, which frees them as it passes them), then its rows.
struct timgsteps {
  std::string name;
  std::vector<std::string> blocks;
  int64_t have = 0;  // bytes read so far
  int64_t size = 0;  // the file's size when the reading began
  int32_t side = 0;  // the longer side the picture is reduced to at most
  bool opened = false;
  tpngsteps png;
};

// ---- life -----------------------------------------------------------------------------------------------

tbasiccontrol* tbasicimgview::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicimgview)) track__add(115, 1);
  const int64_t now = time__ms64cached();
  nextfadestep = nextcellstep = nextoldcellstep = nextsourcecheck = now;
  backoverride = gui__nocolor;
  fadespeed = 15;
  ready = animate = true;
  image = img__newraw32(1, 1);
  oldimage = img__newraw32(1, 1);
  canvas = img__newraw(24, 1, 1);
  if (finish) finishcreate();
  return this;
}

void tbasicimgview::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicimgview);
  created = false;
  endstepping();
  obj__freeandnil(canvas);
  obj__freeandnil(oldimage);
  obj__freeandnil(image);
  if (sourcebuffer) str__free(sourcebuffer);
  tbasiccontrol::destroy();
  if (exact) track__add(115, -1);
}

bool tbasicimgview::drawable(timagebase* p) {
  int32_t b = 0, w = 0, h = 0;
  if (!p || !img__getinfo(p, b, w, h)) return false;
  if (b != 8 && b != 24 && b != 32) return false;
  return (w > 1 && h > 0) || (w > 0 && h > 1);
}

// ---- source ---------------------------------------------------------------------------------------------

void tbasicimgview::setsource(const std::string& filename, bool animated) {
  sourcechanged = loadpending = true;
  ready = false;
  source = (animated ? "1" : "0") + filename;
  nextsourcecheck = 1;
}

// Before a new picture goes into `image`: the picture shown now becomes the one the new fade starts
// from (the newer one while a fade still runs), and the older one's image takes the new picture.
// Exchanged, not copied, as a copy of a large picture would stall the timer run.
void tbasicimgview::keepshown() {
  if (fadespeed > 0)
    std::swap(image, oldimage);
  else
    img__setsize(oldimage, 1, 1);
}

// Ends a reading in steps; with `later` the file's bytes it held are left to the timer to free.
void tbasicimgview::endstepping(bool later) {
  if (stepping && later) {
    try {
      std::vector<std::string> blocks = stepping->png.close();
      for (std::vector<std::string>* from : {&stepping->blocks, &blocks})
        for (std::string& b : *from) dropped.push_back(std::move(b));
    } catch (...) {
    }
  }
  delete stepping;
  stepping = nullptr;
  if (stepimage) obj__freeandnil(stepimage);
}

// A large PNG, not interlaced, is read in steps at twice the size the viewer can show (room for
// the fill and backdrop modes); false for any other file, which is read whole. Nothing of the file
// beyond its head is read here.
bool tbasicimgview::startstepping(const std::string& name, const std::string& head, int64_t size) {
  int32_t w = 0, h = 0;
  bool interlaced = false;
  if (countcolors || !png__size(head, w, h, interlaced) || interlaced || int64_t(w) * h <= steppixels) return false;
  try {
    auto steps = std::make_unique<timgsteps>();
    steps->name = name;
    steps->size = size;
    steps->side = std::max({2 * width(), 2 * height(), 1024});
    stepimage = img__newraw32(1, 1);
    if (!stepimage) return false;
    stepping = steps.release();
    return true;
  } catch (...) {
    return false;
  }
}

// Reads the next slices of the file being read in steps until `until` or a run's share of bytes;
// 1 when the whole file is read, 0 when more is to come, -1 when it cannot be read as it was (gone,
// or changed in size meanwhile).
int32_t tbasicimgview::readsource(int64_t until) {
  timgsteps& st = *stepping;
  tstr8* slice = str__new();
  if (!slice) return -1;
  int32_t r = 0;
  try {
    int64_t read = 0;
    while (r == 0) {
      if (st.have >= st.size) {
        r = 1;
        break;
      }
      if (read >= readperrun || time__ms64() >= until) break;
      int64_t total = 0, pos = st.have;
      double date = 0;
      std::string error;
      const int64_t want = std::min(readslice, st.size - st.have);
      if (!io__readfilepart(st.name, slice, false, error, total, pos, want, date) || total != st.size ||
          slice->len64() != want) {
        r = -1;
        break;
      }
      st.blocks.emplace_back(reinterpret_cast<const char*>(slice->pbytes()), (size_t)want);
      st.have += want;
      read += want;
    }
  } catch (...) {
    r = -1;
  }
  str__free(slice);
  return r;
}

// One run's share of the picture read in steps: slices of its file, then slices of its rows until
// `until`; true when the reading ended (the picture is shown, or nothing is when it failed).
bool tbasicimgview::stepsource(int64_t until) {
  std::string error;
  int32_t r = stepimage ? 0 : -1;
  if (r == 0 && !stepping->opened) {
    r = readsource(until);
    if (r > 0) {
      stepping->opened = stepping->png.open(std::move(stepping->blocks), stepping->side, error);
      r = stepping->opened ? 0 : -1;
    }
  }
  // Rows start with sizing the picture they go into: not in a run the file's reading used up.
  if (r == 0 && stepping->opened && time__ms64() < until) r = stepping->png.step(stepimage, until, error);
  if (r == 0) return false;
  const int32_t w = stepping->png.width, h = stepping->png.height;
  keepshown();
  if (r > 0) std::swap(image, stepimage);
  endstepping();
  finishload(r > 0, false, w, h);
  return true;
}

void tbasicimgview::load(bool frombuffer) {
  const bool wantcells = frombuffer ? (sourcebuffer && sourcebuffer->user2 > 0) : (!source.empty() && source[0] == '1');
  endstepping(true);  // a new source ends the reading of the one before
  bool ok = false;
  std::string error;
  refusal.clear();
  sourcesize = 0;
  if (frombuffer) {
    keepshown();
    ok = sourcebuffer && img__fromdata(image, sourcebuffer, error);
    if (ok) sourcesize = (uint64_t)sourcebuffer->len64();
    sourcename.clear();
  } else {
    const std::string name = source.size() > 1 ? source.substr(1) : std::string();
    sourcename = name;
    int64_t size = 0;
    if (!name.empty()) {
      // Only a file that can hold a picture is read: too large a file, or one whose first bytes
      // are no picture format, is refused before it is loaded.
      size = io__filesize(name);
      if (size <= 0) {
        refusal = "File not found";
      } else if (size > imgview__maxfilesize()) {
        refusal = "File too large";
      } else {
        tstr8* head = str__new();
        int64_t total = 0, pos = 0;
        double date = 0;
        std::string code;
        bool b64 = false;
        if (!io__readfilepart(name, head, false, error, total, pos, 4096, date) || !img__detect(head, code, b64))
          refusal = "Unknown format";
        const bool stepped = refusal.empty() && startstepping(name, head->text(), size);
        str__free(head);
        if (stepped) {
          // The picture shown stays until the new one is read.
          sourcesize = (uint64_t)size;
          return;
        }
      }
    }
    keepshown();
    if (!name.empty() && refusal.empty()) {
      ok = img__fromfile(image, name, error);
      if (ok) sourcesize = (uint64_t)size;
    }
  }
  finishload(ok, wantcells, 0, 0);
}

// What every load ends with: the picture (or none) described and its fade begun. A picture read
// reduced is described by its own size.
void tbasicimgview::finishload(bool ok, bool wantcells, int32_t ownwidth, int32_t ownheight) {
  if (!ok) {
    img__setsize(image, 1, 1);
    img__resetaniminfo(image);
    sourcesize = 0;
  } else if (wantcells) {
    img__animinfo(image).cell = 0;
  }
  if (drawable(image)) {
    int32_t b = 0, w = 0, h = 0, count = 0, cw = 0, ch = 0, d = 0;
    bool has = false, transparent = false;
    img__cellinfo(image, b, w, h, count, cw, ch, d, has, transparent);
    cellwidth = ownwidth > 0 ? ownwidth : cw;
    cellheight = ownheight > 0 ? ownheight : ch;
    delay = d;
    cellcount = count;
    bits = img__animinfo(image).bpp;
    colors = countcolors ? img__uniquecolors(image) : 0;
    info = std::to_string(cellwidth) + "w x " + std::to_string(cellheight) + "h | " + std::to_string(bits) + " bit";
    if (cellcount > 1) info += " | " + std::to_string(cellcount) + " cells";
    if (countcolors) info += " | " + std::to_string(colors) + " colors";
  } else {
    cellwidth = cellheight = delay = bits = cellcount = colors = 0;
    sourcesize = 0;
    info.clear();
  }
  fadelevel = 0;
  nextfadestep = nextcellstep = nextoldcellstep = 0;
  loadcount = std::max(loadcount + 1, 0);
}

void tbasicimgview::testsource(int64_t now, bool& due) {
  if (repaintrequest != repaintseen) {
    repaintseen = repaintrequest;
    due = true;
  }
  if (!samefile(source, loadedsource)) {
    loadedsource = source;
    loading = true;
    load(false);
    due = true;
  }
  if (sourcebuffer && sourcebuffer->user1 == 1) {
    sourcebuffer->user1 = 0;
    loading = true;
    load(true);
    due = true;
    sourcebuffer->setlen(0);
  }
  sourcechanged = false;
  nextsourcecheck = now + 100;
}

// ---- timer ----------------------------------------------------------------------------------------------

bool tbasicimgview::step(trawimage* p, int64_t now, int64_t& next) {
  if (!drawable(p)) {
    next = now + 1000;
    return false;
  }
  tanimationinformation& ai = img__animinfo(p);
  const int32_t n = ai.count;
  const int32_t c = std::clamp(ai.cell, 0, std::max(n - 1, 0));
  const int32_t to = ai.delay > 0 && n > 1 ? (c + 1 >= n ? 0 : c + 1) : 0;
  const bool changed = to != ai.cell;
  ai.cell = to;
  next = now + std::clamp(ai.delay, fastanimation ? 5 : 50, 1000);
  if (fastanimation && ai.delay <= 50 && n > 1) app__keepbusy();
  return changed;
}

void tbasicimgview::timer() {
  if (!created) return;
  try {
    const int64_t now = time__ms64cached();
    const int64_t runstart = time__ms64();  // a picture read in steps takes what is left of the run
    bool due = false;
    // 1. A share of the bytes of a reading given up, a new source, and a slice of a picture read in
    // steps.
    for (int64_t freed = 0; !dropped.empty() && freed < dropperrun; dropped.pop_back())
      freed += (int64_t)dropped.back().size();
    if (now > nextsourcecheck) testsource(now, due);
    if (stepping) due = stepsource(runstart + stepms) || due;
    // 2. Animation.
    if (animate) {
      if (now > nextcellstep && drawable(image)) due = step(image, now, nextcellstep) || due;
      if (now > nextoldcellstep && drawable(oldimage)) due = step(oldimage, now, nextoldcellstep) || due;
    }
    // 3. The fade.
    if (now > nextfadestep || fadespeed < 1) {
      if (fadelevel > 509) {
        nextfadestep = now + 100;
      } else {
        const int32_t before = fadelevel;
        fadelevel = fadespeed < 1 ? 510 : std::clamp(fadelevel + 5 * fadespeed, 0, 510);
        // Faded in: the picture faded from is dropped (the next picture fades from this one).
        if (fadelevel == 510) img__setsize(oldimage, 1, 1);
        if (fadelevel != before) {
          due = true;
          app__keepbusy();
        }
        nextfadestep = now + 50;
      }
    }
    // 4. The repaint.
    if (due) repaint();
    // 5. The end of the fade of the latest source (once it is read).
    if (fadelevel == 510 && !stepping) {
      loading = false;
      if (loadpending) {
        ready = true;
        loadpending = false;
        if (onload) {
          try {
            onload(this);
          } catch (...) {
          }
        }
      }
    }
  } catch (...) {
  }
}

int64_t tbasicimgview::timerdue(int64_t now) {
  int64_t due = tbasiccontrol::timerdue(now);
  if (sourcechanged || loadpending || (sourcebuffer && sourcebuffer->user1 == 1)) due = std::min(due, nextsourcecheck + 1);
  if (stepping || !dropped.empty()) due = std::min(due, now + 1);
  if (fadelevel < 510) due = std::min(due, nextfadestep + 1);
  if (animate && cellcount > 1 && delay > 0) due = std::min(due, nextcellstep + 1);
  return due;
}

// ---- pointer --------------------------------------------------------------------------------------------

bool tbasicimgview::mouse() {
  try {
    if (system && system->isdown()) {
      const int32_t x = system->pressx - area.left, w = width();
      zone = x < (int32_t)std::nearbyint(0.3 * w) ? 2 : x > (int32_t)std::nearbyint(0.7 * w) ? 1 : 0;
      if (onzone) onzone(this, zone);
    }
    if (onmouse) return callonmouse();
  } catch (...) {
  }
  return false;
}

// ---- composition ----------------------------------------------------------------------------------------

void tbasicimgview::compose(uint8_t* const* rows, int32_t width, int32_t height, int32_t bpp8, int32_t back) {
  const int32_t bpp = bpp8 / 8;
  const uint8_t b = (uint8_t)((back >> 16) & 0xFF), g = (uint8_t)((back >> 8) & 0xFF), r = (uint8_t)(back & 0xFF);
  // The background: the first row pixel by pixel, the others copied from it. On a 32-bit surface
  // the fourth byte is the coverage the layers lay on, none yet.
  for (int32_t x = 0; x < width && height > 0; ++x) {
    uint8_t* q = rows[0] + (size_t)x * bpp;
    q[0] = b;
    q[1] = g;
    q[2] = r;
    if (bpp == 4) q[3] = 0;
  }
  for (int32_t y = 1; y < height; ++y) std::memcpy(rows[y], rows[0], (size_t)width * bpp);
  // The layers by fade state: first (below) and second, each with its strength.
  timagebase* first = nullptr;
  timagebase* second = nullptr;
  int32_t s1 = 0, s2 = 0;
  const bool newshown = drawable(image), oldshown = drawable(oldimage);
  if (fadespeed == 0) {
    first = image;
    s1 = 255;
  } else if (oldshown && !newshown) {
    first = oldimage;
    s1 = fadelevel > 0 ? (510 - fadelevel) / 2 : 0;
  } else if (newshown && !oldshown) {
    first = image;
    s1 = fadelevel / 2;
  } else if (newshown && oldshown) {
    first = oldimage;
    second = image;
    if (fadelevel < 256) {
      s1 = 255;
      s2 = fadelevel;
    } else {
      s1 = 510 - fadelevel;
      s2 = 255;
    }
  }
  tlayer layers[2], backdrops[2];
  int32_t strengths[2] = {s1, s2};
  timagebase* pictures[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    timagebase* p = pictures[i];
    if (!p || strengths[i] <= 0 || !drawable(p)) continue;
    const int32_t cell = animate ? img__animinfo(p).cell : 0;
    if (placelayer(p, cell, fitmode, false, width, height, layers[i])) layers[i].strength = strengths[i];
    if ((fitmode == 4 || fitmode == 5) && placelayer(p, cell, fitmode, true, width, height, backdrops[i]))
      backdrops[i].strength =
          fitmode == 4 ? strengths[i] : std::max((int32_t)std::nearbyint(strengths[i] * 0.75), 1);
  }
  applylayer(backdrops[0], rows, width, height, bpp);
  applylayer(backdrops[1], rows, width, height, bpp);
  applylayer(layers[0], rows, width, height, bpp);
  applylayer(layers[1], rows, width, height, bpp);
}

// The override unless the GUI is showing its plain default appearance, else the paint colours'.
int32_t tbasicimgview::background() {
  const bool plain = gui__appearance().plainlevel && gui__appearance().plainlevel() > 0;
  if (backoverride != gui__nocolor && !plain) return backoverride;
  tpaintinfo pi;
  getpaintinfo(pi);
  return pi.back;
}

bool tbasicimgview::render(uint8_t* const* rows, int32_t w, int32_t rowcount, int32_t surfacebits) {
  try {
    if (rows && w > 0 && rowcount > 0 && surfacebits > 0) {
      if (surfacebits != 24 && surfacebits != 32) return false;
      compose(rows, w, rowcount, surfacebits, background());
      return true;
    }
    paint();
    return true;
  } catch (...) {
    return false;
  }
}

void tbasicimgview::paint() {
  try {
    tpaintinfo pi;
    getpaintinfo(pi);
    const int32_t back = background();
    const tarea c = pi.clientarea;
    drawfill(c, back, pi.rounded != 0);
    const int32_t w = c.right - c.left + 1, h = c.bottom - c.top + 1;
    if (w > 0 && h > 0 && canvas) {
      if (canvas->width != w || canvas->height != h || canvas->bits != 24) canvas->setformat(24, w, h);
      if (canvas->width == w && canvas->height == h) {
        compose(canvas->rows8, w, h, 24, back);
        drawrle(canvas, c.left, c.top, 0, 255, 1);
      }
    }
    if (pi.border > 0) drawthickframe(pi.local, pi.border, back, 255, false, pi.rounded ? 1 : 0);
  } catch (...) {
  }
}

// ---- registration ---------------------------------------------------------------------------------------

void ctl__registerimgview() {
  gui__registercontrolclass("tbasicimgview", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* v = new tbasicimgview();
    v->create(parent);
    return v;
  });
}
