// Run-length image conversions through the engine's hooks; see rleconv.h.
#include "wendimg/rleconv.h"

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"

namespace {

// Conversions between ordinary images and run-length data go through two function pointers that
// the drawing engine supplies. The img__from functions share render and the img__to functions
// share encode; both hold the variable for the length of the call and turn an exception into
// false. Small wrappers give these functions the signatures the dispatcher wants, and
// img__registerrle plugs them in.
img__rlerenderhook g_render = nullptr;
img__rleencodehook g_encode = nullptr;

bool render(int32_t kind, tobjectex* image, tstrvar source) {
  tstrhold hold(source);
  try {
    return g_render && image && g_render(kind, image, source);
  } catch (...) {
    return false;
  }
}

bool encode(int32_t kind, tobjectex* image, tstrvar buffer) {
  tstrhold hold(buffer);
  try {
    // The tests run left to right, so the hook is reached only with a valid buffer and a drawable
    // image.
    return g_encode && buffer.valid() && img__isdrawable(image) && g_encode(kind, image, buffer);
  } catch (...) {
    return false;
  }
}

bool read6(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return img__fromrle6(image, data, error);
}
bool read8(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return img__fromrle8(image, data, error);
}

// Writers replace the data with the stream.
bool write6(tobjectex* image, tstrvar data, std::string&, std::string& error) {
  // The encoder appends, so old content left here would end up in front of the new stream.
  if (tstrbase* s = data.str()) s->clear();
  const bool ok = img__torle6(image, data, error);
  // A failed encode may already have appended part of a stream; clearing keeps that from reaching
  // the caller.
  if (!ok)
    if (tstrbase* s = data.str()) s->clear();
  return ok;
}
bool write8(tobjectex* image, tstrvar data, std::string&, std::string& error) {
  if (tstrbase* s = data.str()) s->clear();
  const bool ok = img__torle8(image, data, error);
  if (!ok)
    if (tstrbase* s = data.str()) s->clear();
  return ok;
}

// Run-length images handed to the saver are rendered into the 32-bit image first.
bool rendertosave(tobjectex* rle, tobjectex* dest) {
  // The cast gives null for a null pointer or another class, and the result is then false.
  // Otherwise the object's own bit count picks the kind and the object itself is the source.
  const auto* r = dynamic_cast<trlebase*>(rle);
  std::string error;
  return r && render(r->rlebits(), dest, rle);
}

}  // namespace

// Passing null switches that direction off again, as both helpers test their pointer at each call.
void img__setrlehooks(img__rlerenderhook r, img__rleencodehook e) {
  g_render = r;
  g_encode = e;
}

bool img__fromrle6(tobjectex* image, tstrvar source, std::string&) { return render(6, image, source); }
bool img__fromrle8(tobjectex* image, tstrvar source, std::string&) { return render(8, image, source); }
bool img__fromrle32(tobjectex* image, tstrvar source, std::string&) { return render(32, image, source); }
bool img__torle6(tobjectex* image, tstrvar buffer, std::string&) { return encode(6, image, buffer); }
bool img__torle8(tobjectex* image, tstrvar buffer, std::string&) { return encode(8, image, buffer); }

void img__registerrle() {
  img__setreader("RLE6", &read6);
  img__setreader("RLE8", &read8);
  img__setwriter("rle6", &write6);
  img__setwriter("rle8", &write8);
  img__setrlerender(&rendertosave);
}
