// Shared by the image fuzz targets: the start-up (the layer and the image library with every
// format, done once when this header is included), one input held for a reader, and the write-and-read-back round trip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

inline int fuzz__imagestart() {
  win__apistart();
  img__start();
  return 0;
}

// Every target that includes this header is started before the first input, so that what the layer
// keeps for the process is not taken for a leak of an input. A target that needs more start-up does
// it in a variable of its own, defined after this include, whose start then follows this one.
inline const int fuzz__imagestarted = fuzz__imagestart();

// One input for a reader: an image of the given depth to read into, the bytes as a byte string and
// the error text; the image and the string are freed at the end of the run.
struct tfuzzimage {
  tbasicimage* img;
  tstr8* s;
  std::string error;
  tfuzzimage(const uint8_t* data, size_t size, int32_t depth)
      : img(img__new(depth, 1, 1)), s(str__newtext(std::string(reinterpret_cast<const char*>(data), size))) {}
  ~tfuzzimage() {
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  tfuzzimage(const tfuzzimage&) = delete;
  tfuzzimage& operator=(const tfuzzimage&) = delete;
};

// Same size and the same 32-bit pixels.
inline bool fuzz__samepixels(tobjectex* a, tobjectex* b) {
  if (img__width(a) != img__width(b) || img__height(a) != img__height(b)) return false;
  for (int32_t y = 0; y < img__height(a); ++y)
    for (int32_t x = 0; x < img__width(a); ++x)
      if (img__pixel32(a, y, x) != img__pixel32(b, y, x)) return false;
  return true;
}

// Writes an image with write(out) and reads it back with read(back, out) into an image of
// `backdepth` bits: both succeed and the size comes back; then check(back) looks further.
template <class W, class R, class C>
void fuzz__roundtrip(tobjectex* img, int32_t backdepth, W write, R read, C check) {
  tstr8* out = str__new();
  fuzz__check(write(out));
  tbasicimage* back = img__new(backdepth, 1, 1);
  fuzz__check(read(back, out));
  fuzz__check(img__width(back) == img__width(img) && img__height(back) == img__height(img));
  check(back);
  obj__freeandnil(back);
  obj__freeandnil(out);
}
