// IMG32 and TJ32 cell strips; see img32.h.
#include "wendimg/img32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/dispatch.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendzip/zip.h"

namespace {

// readheader lower-cases the first six characters of the data and compares them with these, so
// each magic has to be lower case and exactly six characters long; the second colon of "tj32::"
// fills that length. The writers put them out unchanged.
const char* const magicimg32 = "img32:";
const char* const magictj32 = "tj32::";

// Mirrors the four 32-bit integers that follow the magic, at offsets 6, 10, 14 and 18. Width and
// height are those of one cell, not of the strip.
struct theader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t count = 0;
  int32_t delay = 0;
};

// count bytes at pos (which the caller has checked lie inside the string).
void copyout(tstrbase* s, int64_t pos, int64_t count, uint8_t* dest) {
  // A tstr8 gives direct access to its bytes, so one memcpy does; any other string class has to go
  // through getmem.
  if (tstr8* s8 = dynamic_cast<tstr8*>(s))
    std::memcpy(dest, s8->pbytes() + pos, static_cast<size_t>(count));
  else
    s->getmem(dest, count, pos, count);
}

// Magic and cell geometry; the strip must also stay within the library's size limits for the
// target depth and a 32-bit work cell.
bool readheader(tstrbase* s, const char* magic, theader& hd, std::string& error) {
  // The length test comes first so that the fixed offsets read below lie inside the data.
  // Lower-casing lets "IMG32:" pass as well.
  if (s->len64() < img32__headersize || txt__lower(s->gettext(0, 6)) != magic) {
    error = "Unknown format";
    return false;
  }
  hd.width = s->getint(6);
  hd.height = s->getint(10);
  hd.count = s->getint(14);
  // A negative delay is taken as 0, whereas a size or count below 1 refuses the data.
  hd.delay = std::max(s->getint(18), 0);
  // Later code divides by these three fields and sizes buffers from them, so nothing below 1 may
  // get past here.
  if (hd.width < 1 || hd.height < 1 || hd.count < 1) {
    error = "Data corrupt";
    return false;
  }
  return true;
}

bool stripallowed(const theader& hd, int32_t bits, std::string& error) {
  // Computed in 64 bits because both factors come from the data. 200 cells of width 100 give
  // 20,000 columns, over the 16,384 limit. The readers later multiply count by width in 32 bits,
  // which cannot overflow only because this check ran first.
  const int64_t stripwidth = int64_t(hd.count) * hd.width;
  if (stripwidth > img__maxside || !img__sizeallowed(int32_t(stripwidth), hd.height, bits) ||
      !img__sizeallowed(hd.width, hd.height, 32)) {
    error = "Out of memory";
    return false;
  }
  return true;
}

// One row of 32-bit pixels into the strip at a column, converted to the strip's depth.
void putrow(uint8_t* dest, int32_t bits, int64_t column, const uint8_t* bgra, int32_t count) {
  // The column counts pixels, so each branch scales it by its own bytes per pixel. Alpha survives
  // only in the 32-bit case.
  if (bits == 32) {
    std::memcpy(dest + 4 * column, bgra, 4 * static_cast<size_t>(count));
  } else if (bits == 24) {
    uint8_t* d = dest + 3 * column;
    for (int32_t x = 0; x < count; ++x, d += 3, bgra += 4) {
      d[0] = bgra[0];
      d[1] = bgra[1];
      d[2] = bgra[2];
    }
  } else {
    uint8_t* d = dest + column;
    // The brightest of the three channels becomes the byte: blue 10, green 200, red 30 gives 200.
    for (int32_t x = 0; x < count; ++x, bgra += 4) d[x] = std::max(bgra[0], std::max(bgra[1], bgra[2]));
  }
}

// Both readers call this last, once every cell is in place, so a read that fails halfway does not
// reach the record here.
void setrecord(tobjectex* image, const theader& hd) {
  tanimationinformation& ai = img__animinfo(image);
  ai.count = hd.count;
  ai.cell = 0;
  ai.cellwidth = static_cast<uint32_t>(hd.width);
  ai.cellheight = static_cast<uint32_t>(hd.height);
  ai.delay = hd.delay;
  ai.transparent = 0;
  ai.bpp = 32;
}

// Keeps the target's bit depth and changes only its size; putrow converts each row to that depth.
// Returns without a message of its own rely on the text img32__readex sets beforehand.
bool readimg32(tobjectex* image, tstrvar data, std::string& error) {
  tstrbase* s = data.str();
  int32_t bits = 0, w = 0, h = 0;
  if (!s || !img__getinfo(image, bits, w, h)) return false;
  theader hd;
  if (!readheader(s, magicimg32, hd, error)) return false;
  // 4 x width x height x count must fit in what follows the header; the running product is capped
  // by that length, so it never overflows.
  const uint64_t body = static_cast<uint64_t>(s->len64() - img32__headersize);
  // Dividing the body by the next factor tests the product before it is formed. For 10 x 5 cells,
  // 2 of them, need goes 4, 40, 200, 400: a body of 400 bytes passes, while 399 fails at the last
  // step because 200 > 399 / 2 = 199.
  uint64_t need = 4;
  for (const int32_t f : {hd.width, hd.height, hd.count}) {
    if (need > body / static_cast<uint64_t>(f)) {
      error = "Data corrupt";
      return false;
    }
    need *= static_cast<uint64_t>(f);
  }
  if (!stripallowed(hd, bits, error)) return false;
  // Header, data length and limits are all checked before this point, so data refused by those
  // checks leaves the image at its old size.
  if (!img__setsize(image, hd.count * hd.width, hd.height)) {
    error = "Out of memory";
    return false;
  }
  const int64_t rowbytes = 4 * int64_t(hd.width);
  std::vector<uint8_t> row(static_cast<size_t>(rowbytes));
  // The data holds whole cells one after another, each from top to bottom, while the image holds
  // them side by side. So pos simply runs on, and the cell index picks the column: with width 10,
  // cell 2 starts at column 20.
  int64_t pos = img32__headersize;
  for (int32_t c = 0; c < hd.count; ++c) {
    for (int32_t y = 0; y < hd.height; ++y, pos += rowbytes) {
      uint8_t* dest = nullptr;
      if (!img__row8(image, y, dest) || !dest) return false;
      copyout(s, pos, rowbytes, row.data());
      putrow(dest, bits, int64_t(c) * hd.width, row.data(), hd.width);
    }
  }
  setrecord(image, hd);
  return true;
}

// The next counted block (length, then bytes) into dest; false when it does not fit the data.
bool takeblock(tstrbase* s, int64_t& pos, tstr8* dest) {
  const int64_t len = s->len64();
  if (pos < 0 || len - pos < 4) return false;
  const int32_t n = s->getint(pos);
  pos += 4;
  // Compared with the bytes left after the length field; a negative length is refused too. A
  // length of 0 is valid and leaves dest empty. The position moves past the block only on success.
  if (n < 0 || n > len - pos) return false;
  dest->clear();
  if (n > 0) {
    if (!dest->setlen(n)) return false;
    copyout(s, pos, n, dest->pbytes());
  }
  pos += n;
  return true;
}

// work and block are handed back through references so that tj32__readex can free them whichever
// way this function ends, an exception included.
bool readtj32(tobjectex* image, tstrvar data, tbasicimage*& work, tstr8*& block, std::string& error) {
  tstrbase* s = data.str();
  int32_t bits = 0, w = 0, h = 0;
  if (!s || !img__getinfo(image, bits, w, h)) return false;
  theader hd;
  if (!readheader(s, magictj32, hd, error)) return false;
  // Every cell needs at least its two lengths.
  if (int64_t(hd.count) * 8 > s->len64() - img32__headersize) {
    error = "Data corrupt";
    return false;
  }
  if (!stripallowed(hd, bits, error)) return false;
  if (!img__setsize(image, hd.count * hd.width, hd.height)) {
    error = "Out of memory";
    return false;
  }
  work = img__new32(1, 1);
  block = str__new();
  if (!work || !block) {
    error = "Out of memory";
    return false;
  }
  const int64_t maskbytes = int64_t(hd.width) * hd.height;
  int64_t pos = img32__headersize;
  for (int32_t c = 0; c < hd.count; ++c) {
    if (!takeblock(s, pos, block)) {
      error = "Data corrupt";
      return false;
    }
    std::string blockerror;
    // Decoding may give work another size or depth, hence the comparison with the header right
    // after it.
    if (!img__fromdata(work, block, blockerror)) {
      error = blockerror;
      return false;
    }
    // The row copy below reads hd.width 32-bit pixels from hd.height rows of work, so a cell of
    // any other shape must stop here.
    if (work->bits != 32 || work->width != hd.width || work->height != hd.height) {
      error = "Data corrupt";
      return false;
    }
    // The picture is already decoded into work, so block can be reused for the mask. The steps
    // depend on their order: take the packed block, expand it to one byte per pixel (50 for a 10 x
    // 5 cell), then put it into the alpha of work.
    if (!takeblock(s, pos, block) || !zip__decompress(block, maskbytes) || !img__alphaunpack(work, block)) {
      error = "Data corrupt";
      return false;
    }
    for (int32_t y = 0; y < hd.height; ++y) {
      uint8_t* dest = nullptr;
      if (!img__row8(image, y, dest) || !dest) return false;
      putrow(dest, bits, int64_t(c) * hd.width, reinterpret_cast<const uint8_t*>(work->rows32[y]), hd.width);
    }
  }
  setrecord(image, hd);
  return true;
}

// What the writers report, after a failure too.
struct treport {
  int32_t quality = 0;
  int32_t cellcount = 0;
  int64_t imagebytes = 0;
  int64_t maskbytes = 0;
};

bool addint(tstrbase* out, int32_t v) { return str__addint(out, v); }

// Fills the 32-bit cell from the strip's columns c x width onward; columns past the strip are clear.
bool takecell(tobjectex* image, int32_t bits, int32_t stripwidth, int32_t c, tbasicimage* cell) {
  const int64_t left = int64_t(c) * cell->width;
  for (int32_t y = 0; y < cell->height; ++y) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, y, r8, r24, r32)) return false;
    tcolor32* d = cell->rows32[y];
    for (int32_t x = 0; x < cell->width; ++x) {
      const int64_t sx = left + x;
      // Reached when there are more cells than columns, since the cell width never drops below 1:
      // a strip 3 wide with a count of 5 gives clear cells 3 and 4.
      if (sx >= stripwidth) {
        d[x] = tcolor32{};
      } else if (bits == 32) {
        d[x] = r32[sx];
      } else if (bits == 24) {
        d[x] = tcolor32{r24[sx].b, r24[sx].g, r24[sx].r, 255};
      } else {
        // An 8-bit value is repeated in all three channels and made opaque, as a 24-bit pixel is
        // above.
        d[x] = tcolor32{r8[sx], r8[sx], r8[sx], 255};
      }
    }
  }
  return true;
}

// Cuts the strip into cells and appends header and cells to the string. cell and block belong to
// writeformat, which also clears the partial output when this returns false.
bool writestrip(tobjectex* image, tstrvar data, const std::string& options, bool tj, treport& rep,
                tbasicimage*& cell, tstr8*& block, std::string& error) {
  tstrbase* out = data.str();
  int32_t bits = 0, width = 0, height = 0;
  if (!out || !img__getinfo(image, bits, width, height)) return false;
  out->clear();
  if (bits != 8 && bits != 24 && bits != 32) return false;
  const tanimationinformation& ai = img__animinfo(image);
  int32_t count = ai.count;
  // An option given by the caller takes precedence over the animation record, here and for the
  // delay below.
  if (img__opthas(options, "cellcount")) count = std::max(img__optintvalue(options, "cellcount", 0, 1), 0);
  count = std::max(count, 1);
  int32_t delay = ai.delay;
  if (img__opthas(options, "delay")) delay = std::max(img__optintvalue(options, "delay", 0, 500), 0);
  // Whole division drops leftover columns: width 10 with 3 cells gives cells of 3, and column 9 is
  // not written.
  const int32_t cellwidth = std::max(width / count, 1);
  // A strip our own readers would refuse is not written.
  if (int64_t(count) * cellwidth > img__maxside) return false;

  if (!out->addtext(tj ? magictj32 : magicimg32) || !addint(out, cellwidth) || !addint(out, height) ||
      !addint(out, count) || !addint(out, std::max(delay, 0)))
    return false;
  cell = img__new32(cellwidth, height);
  block = str__new();
  if (!cell || !block || cell->width != cellwidth || cell->height != height) return false;
  const int64_t pixels = int64_t(cellwidth) * height;
  for (int32_t c = 0; c < count; ++c) {
    if (!takecell(image, bits, width, c, cell)) return false;
    if (!tj) {
      // One append covers the whole cell because a tbasicimage keeps its rows in one block without
      // padding. The report then splits the four bytes of a pixel into three of colour and one of
      // mask.
      if (!out->addbuf(cell->pixels->pbytes(), 4 * pixels)) return false;
      rep.imagebytes += 3 * pixels;
      rep.maskbytes += pixels;
      continue;
    }
    // Each cell starts from the caller's options, so the JPEG writer sees them and nothing else.
    std::string cellopts = options;
    std::string saveerror;
    if (!img__save(cell, block, "jpg", cellopts, saveerror)) {
      error = saveerror;
      return false;
    }
    // Read back from the options string after the save; the first cell's quality stands for the
    // whole strip.
    if (c == 0) rep.quality = img__optintvalue(cellopts, "info.quality", 0, 0);
    // The length goes out as a 32-bit integer, the form takeblock reads, so a longer block cannot
    // be written.
    if (block->len64() > INT32_MAX || !addint(out, int32_t(block->len64())) ||
        !out->addbuf(block->pbytes(), block->len64()))
      return false;
    rep.imagebytes += block->len64();
    // Packing replaces the JPEG bytes in block with the cell's mask, which is why the JPEG has to
    // be appended first. Rounding works on plain mask bytes and so must come before compression.
    if (!img__alphapack(cell, block) || !tj32__quantizemask(block, options) || !zip__compress(block) ||
        block->len64() > INT32_MAX || !addint(out, int32_t(block->len64())) ||
        !out->addbuf(block->pbytes(), block->len64()))
      return false;
    rep.maskbytes += block->len64();
  }
  rep.cellcount = count;
  return true;
}

bool writeformat(tobjectex* image, tstrvar data, std::string& options, bool tj, std::string& error) {
  // The text is set in advance so that a plain false still carries a message. Success does not
  // remove it, so callers must go by the result, not by the text.
  error = "Task failed";
  bool ok = false;
  treport rep;
  // IMG32 stores pixels unchanged, so it reports full quality; for TJ32 the number comes from the
  // first saved cell.
  if (!tj) rep.quality = 100;
  tbasicimage* cell = nullptr;
  tstr8* block = nullptr;
  str__hold(data);
  try {
    ok = writestrip(image, data, options, tj, rep, cell, block, error);
  } catch (...) {
    ok = false;
  }
  // A second guard, because clearing and reporting may throw too and the frees and the release
  // below still have to run.
  try {
    if (!ok) {
      rep.cellcount = 0;
      str__clear(data);
      if (error.empty()) error = "Task failed";
    }
    std::string a, b, c, d;
    // Each step writes into a fresh string and options is replaced only at the end, so an
    // exception midway leaves the caller's options as they were.
    img__optsetint(options, "info.quality", {rep.quality}, a);
    img__optsetint(a, "info.cellcount", {rep.cellcount}, b);
    img__optsetint(b, "info.bytes.image", {rep.imagebytes}, c);
    img__optsetint(c, "info.bytes.mask", {rep.maskbytes}, d);
    options = d;
  } catch (...) {
  }
  obj__freeandnil(cell);
  str__free(block);
  str__release(data);
  return ok;
}

// Adapts the reader to the signature the reader table takes; the options are ignored.
bool readimg32proc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return img32__read(image, data, error);
}

bool readtj32proc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return tj32__read(image, data, error);
}

}  // namespace

bool img32__readex(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  bool ok = false;
  // Paired with the release below. Catching every exception in between is what guarantees that the
  // release is reached.
  str__hold(data);
  try {
    ok = readimg32(image, data, error);
  } catch (...) {
    ok = false;
  }
  str__release(data);
  return ok;
}

bool img32__read(tobjectex* image, tstrvar data, std::string& error) { return img32__readex(image, data, error); }

bool img32__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return writeformat(image, data, options, false, error);
}

bool tj32__readex(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  bool ok = false;
  // Owned here rather than in readtj32, so one place frees them after success, failure or an
  // exception.
  tbasicimage* work = nullptr;
  tstr8* block = nullptr;
  str__hold(data);
  try {
    ok = readtj32(image, data, work, block, error);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(work);
  str__free(block);
  str__release(data);
  return ok;
}

bool tj32__read(tobjectex* image, tstrvar data, std::string& error) { return tj32__readex(image, data, error); }

bool tj32__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return writeformat(image, data, options, true, error);
}

// Rounds every mask byte down to a multiple of a step chosen by the quality option, in place. A
// missing string gives false; an exception partway leaves the earlier bytes already rounded.
bool tj32__quantizemask(tstrvar mask, const std::string& options) {
  bool ok = false;
  str__hold(mask);
  try {
    if (tstrbase* s = mask.str()) {
      int32_t step = 8;
      static const struct {
        const char* name;
        int32_t step;
      } presets[] = {{"quality:best", 1}, {"quality:high", 2}, {"quality:good", 8}, {"quality:fair", 16},
                     {"quality:low", 64}};
      // The first preset found in table order wins if the options name several; with none the step
      // stays 8. A step of 1 leaves the mask untouched.
      for (const auto& p : presets)
        if (img__opthas(options, p.name)) {
          step = p.step;
          break;
        }
      if (step > 1) {
        const int64_t n = s->len64();
        for (int64_t i = 0; i < n; ++i) {
          const int32_t v = s->getbyte(i);
          // Zero stays zero and no other value may become zero, so a faint pixel does not turn
          // fully clear. With step 8, 100 becomes 96, 255 becomes 248, and 5 would round to 0 but
          // is held at 1.
          if (v != 0) s->setbyte(static_cast<uint8_t>(std::max(step * (v / step), 1)), i);
        }
      }
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  str__release(mask);
  return ok;
}

// The readers go in through the adapters above because of their extra options argument; the two
// write functions already have the form the writer table takes.
void img__registerimg32() {
  img__setreader("IMG32", &readimg32proc);
  img__setreader("TJ32", &readtj32proc);
  img__setwriter("img32", &img32__write);
  img__setwriter("tj32", &tj32__write);
}
