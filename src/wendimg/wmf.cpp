// Metafile readers (placeable WMF, EMF) and the PIC8 stand-ins; see wmf.h.
#include "wendimg/wmf.h"

#include <cstring>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendio/sniff.h"
#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendwin/wrappers_gdi32.h"

namespace {

// A fixed 96 dots per inch, whatever the screen says.
constexpr int32_t g_metafiledpi = 96;

int16_t le16s(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0]) | (uint16_t(p[1]) << 8)); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(uint16_t(p[0]) | (uint16_t(p[1]) << 8)); }

int64_t atleast1(int64_t v) { return v < 1 ? 1 : v; }

// True when a picture of this size may become the 24-bit bitmap it is played into and then the
// caller's image at that image's own depth, so that one too large to deliver is never played.
bool sizefits(int64_t width, int64_t height, tobjectex* image) {
  return width <= img__maxside && height <= img__maxside &&
         img__sizeallowed(static_cast<int32_t>(width), static_cast<int32_t>(height), 24) &&
         img__sizeallowed(static_cast<int32_t>(width), static_cast<int32_t>(height), img__bits(image));
}

// The data's bytes copied into a byte string in global memory (the form the playback calls take).
tstr8* globalcopy(tstrvar data) {
  tstr8* g = str__new();
  if (!g) return nullptr;
  if (!g->useglobal() || !g->addstr(data) || g->len64() != str__len64(data)) str__free(g);
  return g;
}

// Checks the content code; sets "Unknown format" when it is not the wanted one.
bool sniffed(tstrvar data, const char* wanted, std::string& error) {
  std::string code;
  io__sniff(data, code);
  if (code == wanted) return true;
  error = "Unknown format";
  return false;
}

// A white 24-bit bitmap of the picture's size, or nil.
twinbmp* whitebitmap(int32_t width, int32_t height) {
  twinbmp* bmp = img__newwin24(width, height);
  if (!bmp) return nullptr;
  if (img__width(bmp) != width || img__height(bmp) != height || !bmp->dc || !bmp->sectionbits ||
      !img__fillcolor(bmp, 0xFFFFFF)) {
    obj__freeandnil(bmp);
  }
  return bmp;
}

// Copies the rendered bitmap into the caller's image as a plain one-cell picture.
bool deliver(twinbmp* bmp, tobjectex* image) {
  win____GdiFlush();
  return img__copyinto(bmp, image);
}

// Deletes a metafile handle when it goes out of scope.
template <class H, BOOL (*del)(H)>
struct tmetahandle {
  H h = nullptr;
  ~tmetahandle() {
    if (h) del(h);
  }
};

// The steps both readers share: the data must be of the wanted kind and is copied into global memory;
// the body makes the bitmap and plays into it; the copy and the bitmap are always released.
template <class F>
bool playinto(tobjectex* image, tstrvar data, const char* code, std::string& error, F&& body) {
  if (!data.valid() || !img__isimage(image)) return false;
  if (!sniffed(data, code, error)) return false;
  tstr8* bytes = globalcopy(data);
  twinbmp* bmp = nullptr;
  bool ok = false;
  try {
    if (bytes && bytes->len64() <= 0xFFFFFFFFll && body(bytes, bmp)) ok = deliver(bmp, image);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(bmp);
  str__free(bytes);
  return ok;
}

bool readwmf(tobjectex* image, tstrvar data, std::string& error) {
  return playinto(image, data, "WMF", error, [&](tstr8* bytes, twinbmp*& bmp) {
    if (bytes->len64() < wmf__headerbytes) return false;
    int64_t w = 0, h = 0;
    wmf__headersize(std::string(bytes->pchars(), wmf__headerbytes), w, h);
    if (!sizefits(w, h, image)) {
      error = "Out of memory";
      return false;
    }
    tmetahandle<HMETAFILE, win____DeleteMetaFile> hmf;
    hmf.h = win____SetMetaFileBitsEx(static_cast<UINT>(bytes->len64() - wmf__headerbytes),
                                     bytes->pbytes() + wmf__headerbytes);
    if (!hmf.h) return false;
    bmp = whitebitmap(static_cast<int32_t>(w), static_cast<int32_t>(h));
    return bmp && win____SetMapMode(bmp->dc, MM_ANISOTROPIC) != 0 &&
           win____SetViewportExtEx(bmp->dc, static_cast<int>(w), static_cast<int>(h), nullptr) &&
           win____PlayMetaFile(bmp->dc, hmf.h);
  });
}

bool reademf(tobjectex* image, tstrvar data, std::string& error) {
  return playinto(image, data, "EMF", error, [&](tstr8* bytes, twinbmp*& bmp) {
    tmetahandle<HENHMETAFILE, win____DeleteEnhMetaFile> hemf;
    hemf.h = win____SetEnhMetaFileBits(static_cast<UINT>(bytes->len64()), bytes->pbytes());
    ENHMETAHEADER header;
    std::memset(&header, 0, sizeof(header));
    if (!hemf.h || win____GetEnhMetaFileHeader(hemf.h, 100, &header) == 0) return false;
    int64_t w = 0, h = 0;
    emf__boundssize(header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom, w, h);
    if (!sizefits(w, h, image)) {
      error = "Out of memory";
      return false;
    }
    bmp = whitebitmap(static_cast<int32_t>(w), static_cast<int32_t>(h));
    RECT area{0, 0, static_cast<LONG>(w - 1), static_cast<LONG>(h - 1)};
    return bmp && win____PlayEnhMetaFile(bmp->dc, hemf.h, &area);
  });
}

// Runs a reader under the hold/release protocol with "Task failed" as the default error.
template <class F>
bool runreader(tobjectex* image, tstrvar data, std::string& error, F&& body) {
  error = "Task failed";
  str__hold(data);
  bool ok = false;
  try {
    ok = body(image, data, error);
  } catch (...) {
    ok = false;
  }
  str__release(data);
  if (ok) error.clear();
  return ok;
}

bool wmfproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return wmf__read(image, data, error);
}

bool emfproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return emf__read(image, data, error);
}

bool pic8readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return img__readpic8(image, data, error);
}

bool pic8writeproc(tobjectex* image, tstrvar data, std::string&, std::string& error) {
  return img__writepic8(image, data, error);
}

}  // namespace

void wmf__boxsize(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t unitsperinch, int64_t& width,
                  int64_t& height) {
  const long double scale = static_cast<long double>(g_metafiledpi) / (unitsperinch < 1 ? 1 : unitsperinch);
  width = atleast1(num__round64(scale * (int64_t(right) - left)));
  height = atleast1(num__round64(scale * (int64_t(bottom) - top)));
}

bool wmf__headersize(const std::string& bytes, int64_t& width, int64_t& height) {
  width = 1;
  height = 1;
  if (bytes.size() < size_t(wmf__headerbytes)) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  wmf__boxsize(le16s(p + 6), le16s(p + 8), le16s(p + 10), le16s(p + 12), le16(p + 14), width, height);
  return true;
}

void emf__boundssize(int32_t left, int32_t top, int32_t right, int32_t bottom, int64_t& width, int64_t& height) {
  width = atleast1(int64_t(right) - left);
  height = atleast1(int64_t(bottom) - top);
}

bool wmf__read(tobjectex* image, tstrvar data, std::string& error) {
  return runreader(image, data, error, readwmf);
}

bool emf__read(tobjectex* image, tstrvar data, std::string& error) {
  return runreader(image, data, error, reademf);
}

bool img__readpic8(tobjectex*, tstrvar data, std::string& error) {
  error = "Task failed";
  str__hold(data);
  str__release(data);
  return false;
}

bool img__writepic8(tobjectex*, tstrvar data, std::string& error) {
  error = "Task failed";
  str__hold(data);
  try {
    if (tstrbase* s = data.str()) s->clear();
  } catch (...) {
  }
  str__release(data);
  return false;
}

void img__registerwmf() {
  img__setreader("WMF", &wmfproc);
  img__setreader("EMF", &emfproc);
  img__setreader("PIC8", &pic8readproc);
  img__setwriter("pic8", &pic8writeproc);
}
