/*
 * Moves text, raw bytes and images between the program and the system clipboard. Outgoing data is
 * first copied into a global memory block held by a byte string; then the clipboard is opened and
 * emptied, and the block changes owner if the system accepts it. Incoming data is read or copied
 * while the clipboard is still open, because the block belongs to the clipboard. Images come in
 * through a chain of formats, the first that decodes winning. The named formats share one table of
 * numbers that holds zeros until registration, and a zero number makes the transfer routines
 * refuse or skip that format.
 */
#include "wendgui/clipboard.h"

#include <algorithm>
#include <cstring>

#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/bmp.h"
#include "wendimg/dispatch.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendwin/wendwin.h"

namespace {

// The six registered formats, in registration order.
UINT g_formats[6] = {0, 0, 0, 0, 0, 0};
// The position in this table is the link to the accessors further down: index 3 is what
// clip__cfpng() returns, so reordering the names means reordering the accessors too.
const char* const kformatnames[6] = {"HTML Format", "RTF As Text",       "Rich Text Format",
                                     "PNG",         "Scrivora Document", "Verbalon Document"};

// Closes the clipboard on every way out, exactly when this call opened it.
struct closer {
  // Passed by reference to the open routines. It must be tested instead of their result, since
  // clip__openempty() can answer false with the clipboard still open.
  bool opened = false;
  ~closer() {
    if (opened) win____CloseClipboard();
  }
};

HWND ownerwindow() {
  tbasicsystem* s = gui__mainsystem();
  return s ? s->handle : nullptr;
}

// A global block's bytes up to its first zero byte, never past the block's size.
bool blocktext(HANDLE h, std::string& text) {
  text.clear();
  if (!h) return false;
  SIZE_T n = win____GlobalSize(h);
  const char* p = static_cast<const char*>(win____GlobalLock(h));
  if (!p) return false;
  // The system may round a block's size up, so the text ends at the first zero byte: a 16-byte
  // block holding "abc" and a zero gives 3 characters, and one with no zero gives all 16.
  const void* z = n ? std::memchr(p, 0, n) : nullptr;
  text.assign(p, z ? static_cast<const char*>(z) - p : n);
  win____GlobalUnlock(h);
  return true;
}

// A byte string switched to global memory holding `bytes`, ready to hand to the clipboard.
tstr8* globalcopy(const void* bytes, int64_t n, bool zero) {
  // The caller owns the result and must free it, also after a successful handover(). Null means no
  // copy was made; n must not be negative.
  tstr8* g = str__new();
  if (!g) return nullptr;
  g->useglobal();
  // With n = 5 and a closing zero, the length becomes 6 and index 5 receives the zero.
  if (!g->setlen(n + (zero ? 1 : 0)) || !g->globalhandle()) {
    obj__freeandnil(g);
    return nullptr;
  }
  if (n > 0) std::memcpy(g->pbytes(), bytes, static_cast<size_t>(n));
  if (zero) g->pbytes()[n] = 0;
  return g;
}

// Hands a global-memory string's block to the clipboard; on success the string gives it up
// without freeing it (the clipboard owns it), on failure it keeps it and frees it later.
bool handover(UINT format, tstr8* g) {
  HGLOBAL h = g ? static_cast<HGLOBAL>(g->globalhandle()) : nullptr;
  // A named format whose registration failed or has not run has number 0 and is refused here,
  // before the system is asked.
  if (!h || !format) return false;
  if (!win____SetClipboardData(format, h)) return false;
  g->detach();
  return true;
}

// The copy is made before the clipboard is opened, so running out of memory leaves the old
// contents in place. The final free serves both outcomes: after a handover the string no longer
// holds the block.
bool puttext(const void* bytes, int64_t n) {
  tstr8* g = nullptr;
  bool ok = false;
  try {
    g = globalcopy(bytes, n, true);
    closer c;
    if (g && clip__openempty(c.opened)) ok = handover(clip__cftext, g);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(g);
  return ok;
}

// Lends a clipboard block to a byte string and runs a reader on it; the block is given back before
// the clipboard closes.
template <class F>
bool readblock(UINT format, F reader) {
  // The caller must have opened the clipboard already. False covers a missing format, an empty
  // block and a reader that fails or throws, so callers can simply try the next format.
  if (!format || !win____IsClipboardFormatAvailable(format)) return false;
  HANDLE h = win____GetClipboardData(format);
  if (!h) return false;
  tstr8* lent = str__new();
  if (!lent) return false;
  bool ok = false;
  try {
    lent->attachglobal(h, false);
    if (lent->len64() >= 1) ok = reader(lent);
  } catch (...) {
    ok = false;
  }
  // Reached after a throwing reader as well; freeing the string while still attached could release
  // memory the clipboard owns.
  lent->detach();
  obj__freeandnil(lent);
  return ok;
}

// A bitmap handle from the clipboard into the image: 32-bit rows fetched with GetDIBits, bottom-up.
bool readbitmap(tobjectex* image, int32_t bits) {
  // The handle stays the clipboard's property, so no path here deletes it. The clipboard must be
  // open, and bits is the depth of the target image.
  HBITMAP hb = static_cast<HBITMAP>(win____GetClipboardData(clip__cfbitmap));
  if (!hb) return false;
  BITMAP bm{};
  if (win____GetObjectA(hb, sizeof(BITMAP), &bm) == 0) return false;
  if (bm.bmWidth < 1 || bm.bmHeight < 1) return false;
  // Sizes from another program: computed in 64 bits and held to the image library's caps.
  const int64_t w = bm.bmWidth, h = bm.bmHeight, stride = w * 4, total = stride * h;
  if (w > img__maxside || h > img__maxside || total > img__maxbytes) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = static_cast<LONG>(w);
  bi.bmiHeader.biHeight = static_cast<LONG>(h);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = win____GetDC(nullptr);
  HGLOBAL mem = nullptr;
  uint8_t* px = nullptr;
  bool ok = false;
  try {
    // With no buffer this call just checks that the bitmap can be described, before any memory is
    // allocated for the rows.
    if (dc && win____GetDIBits(dc, hb, 0, static_cast<UINT>(h), nullptr, &bi, DIB_RGB_COLORS) != 0) {
      mem = win____GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total));
      px = mem ? static_cast<uint8_t*>(win____GlobalLock(mem)) : nullptr;
      // The first call may have filled in header fields: ask again for exactly these rows.
      bi.bmiHeader.biSize = 40;
      bi.bmiHeader.biWidth = static_cast<LONG>(w);
      bi.bmiHeader.biHeight = static_cast<LONG>(h);
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      if (px && win____GetDIBits(dc, hb, 0, static_cast<UINT>(h), px, &bi, DIB_RGB_COLORS) != 0 &&
          img__setsize(image, static_cast<int32_t>(w), static_cast<int32_t>(h))) {
        ok = true;
        for (int64_t r = 0; r < h && ok; ++r) {
          // A positive header height delivers the bottom row first, so rows are flipped: with h =
          // 3, image row 0 comes from buffer row 2.
          const uint8_t* src = px + (h - 1 - r) * stride;
          uint8_t* dst = img__rowbytes(image, static_cast<int32_t>(r));
          if (!dst) {
            ok = false;
            break;
          }
          for (int64_t x = 0; x < w; ++x, src += 4) {
            if (bits == 32) {
              std::memcpy(dst + x * 4, src, 4);
            } else if (bits == 24) {
              std::memcpy(dst + x * 3, src, 3);
            } else {
              // At other depths a pixel is one byte, the largest of its three colour bytes: 10,
              // 200 and 30 become 200. The fourth byte is ignored.
              dst[x] = std::max({src[0], src[1], src[2]});
            }
          }
        }
        // Many bitmaps leave the fourth byte zero throughout, which would make the picture
        // invisible; such an image is made fully opaque.
        if (ok && bits == 32 && img__fullytransparent(image)) img__setalpha(image, 255);
      }
    }
  } catch (...) {
    ok = false;
  }
  if (mem) {
    if (px) win____GlobalUnlock(mem);
    win____GlobalFree(mem);
  }
  if (dc) win____ReleaseDC(nullptr, dc);
  return ok;
}

}  // namespace

void clip__registerformats() {
  try {
    for (int i = 0; i < 6; ++i) g_formats[i] = win____RegisterClipboardFormatA(kformatnames[i]);
  } catch (...) {
  }
}

// From here until the next registration the accessors return 0, so the named formats count as
// absent.
void clip__resetformats() {
  for (auto& f : g_formats) f = 0;
}

UINT clip__cfhtml() { return g_formats[0]; }
UINT clip__cfrtfastext() { return g_formats[1]; }
UINT clip__cfrtf() { return g_formats[2]; }
UINT clip__cfpng() { return g_formats[3]; }
UINT clip__cfwriterdoc() { return g_formats[4]; }
UINT clip__cfworddoc() { return g_formats[5]; }

// Tries ten times with a one-millisecond sleep after each refusal. On true the caller must close
// the clipboard, usually through closer.
bool clip__open(bool& opened) {
  opened = false;
  try {
    HWND owner = ownerwindow();
    for (int i = 0; i < 10; ++i) {
      if (win____OpenClipboard(owner)) {
        opened = true;
        return true;
      }
      win____Sleep(1);
    }
  } catch (...) {
  }
  return false;
}

// On true the clipboard is open and empty. After a false answer opened may still be true, when the
// tenth try opened it but could not empty it, so the caller must check the flag and close.
bool clip__openempty(bool& opened) {
  opened = false;
  try {
    HWND owner = ownerwindow();
    for (int i = 0; i < 10; ++i) {
      if (opened) {  // the last open succeeded but emptying failed: give it back before retrying
        win____CloseClipboard();
        opened = false;
      }
      opened = win____OpenClipboard(owner);
      if (opened && win____EmptyClipboard()) return true;
      win____Sleep(1);
    }
  } catch (...) {
  }
  return false;
}

bool clip__place(UINT format, const void* bytes, int64_t count, bool zero) {
  tstr8* g = nullptr;
  bool ok = false;
  try {
    // A negative count is treated as zero bytes.
    g = globalcopy(bytes, count < 0 ? 0 : count, zero);
    ok = g && handover(format, g);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(g);
  return ok;
}

bool clip__hasformat(UINT format) {
  try {
    return win____IsClipboardFormatAvailable(format);
  } catch (...) {
    return false;
  }
}

bool clip__available() { return true; }

bool clip__hastext() { return clip__hasformat(clip__cftext); }

// Tells that a format is on offer, not that it will decode; clip__getimage() can still fail
// afterwards.
bool clip__hasimage(bool allowtext) {
  return (clip__cfpng() && clip__hasformat(clip__cfpng())) || clip__hasformat(clip__cfdibv5) ||
         clip__hasformat(clip__cfdib) || clip__hasformat(clip__cfbitmap) || (allowtext && clip__hastext());
}

bool clip__settext(const std::string& text) { return puttext(text.data(), static_cast<int64_t>(text.size())); }

bool clip__setbuffer(tstrvar s) {
  tstrhold hold(s);
  try {
    const int64_t n = str__len64(s);
    std::string bytes(static_cast<size_t>(std::max<int64_t>(n, 0)), '\0');
    // Read byte by byte through the base interface, since the source need not be a string class
    // with one contiguous buffer.
    for (int64_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(s.str()->getbyte(i));
    return puttext(bytes.data(), n);
  } catch (...) {
    return false;
  }
}

bool clip__gettext(std::string& text) {
  text.clear();
  try {
    // Checked before opening, so absent text answers at once without the retry loop.
    if (!clip__hasformat(clip__cftext)) return false;
    closer c;
    if (!clip__open(c.opened)) return false;
    return blocktext(win____GetClipboardData(clip__cftext), text);
  } catch (...) {
    text.clear();
    return false;
  }
}

bool clip__readtext(std::string& text) { return clip__gettext(text); }

bool clip__gettextbuffer(tstrvar s) {
  tstrhold hold(s);
  try {
    str__clear(s);
    std::string text;
    if (!clip__gettext(text)) return false;
    if (str__settext(s, text)) return true;
    str__clear(s);
  } catch (...) {
    str__clear(s);
  }
  return false;
}

// Copies the whole block as the system sizes it, without stopping at a zero byte, so the result
// can be longer than what the sender asked to store.
bool clip__getdata(UINT format, tstrvar s) {
  tstrhold hold(s);
  bool ok = false;
  try {
    str__clear(s);
    if (format && clip__hasformat(format)) {
      closer c;
      if (clip__open(c.opened)) {
        HANDLE h = win____GetClipboardData(format);
        const uint8_t* p = h ? static_cast<const uint8_t*>(win____GlobalLock(h)) : nullptr;
        if (p) {
          const int64_t n = static_cast<int64_t>(win____GlobalSize(h));
          if (tstr8* s8 = s.s8()) {
            // The comma expression performs the copy and then yields true; a zero length skips the
            // copy and still succeeds.
            ok = s8->setlen(n) && (n == 0 || (std::memcpy(s8->pbytes(), p, static_cast<size_t>(n)), true));
          } else if (tstrbase* any = s.str()) {
            ok = any->setlen(n) || n == 0;
            for (int64_t i = 0; ok && i < n; ++i) any->setbyte(p[i], i);
          }
          win____GlobalUnlock(h);
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  // A failure part way leaves the buffer empty, not half filled.
  if (!ok) str__clear(s);
  return ok;
}

bool clip__getimage(tobjectex* image, bool allowtext) {
  bool ok = false;
  try {
    closer c;
    if (!clip__open(c.opened) || !img__isdrawable(image)) {
      if (img__isimage(image)) img__setsize(image, 1, 1);
      return false;
    }
    // Taken before any reader touches the image; readbitmap() uses it to choose 4, 3 or 1 bytes
    // per pixel.
    const int32_t bits = img__bits(image);
    std::string error;
    ok = readblock(clip__cfpng(), [&](tstr8* s) { return png__read(image, s, error); });
    if (!ok) ok = readblock(clip__cfdibv5, [&](tstr8* s) { return bmp__readrgbex(image, s, ""); });
    if (!ok) ok = readblock(clip__cfdib, [&](tstr8* s) { return bmp__readrgbex(image, s, ""); });
    if (!ok && win____IsClipboardFormatAvailable(clip__cfbitmap)) {
      ok = readbitmap(image, bits);  // this path decides: text is not tried after it
    } else if (!ok && allowtext && win____IsClipboardFormatAvailable(clip__cftext)) {
      std::string text;
      blocktext(win____GetClipboardData(clip__cftext), text);
      // Each reader gets its own copy: a failed reader may have changed its buffer.
      auto attempt = [&](auto reader) {
        tstr8* buf = str__newtext(text);
        bool r = buf && reader(buf);
        obj__freeandnil(buf);
        return r;
      };
      ok = attempt([&](tstr8*& b) { return img__fromdata(image, b, error); }) ||
           attempt([&](tstr8*& b) { return img__fromnumbers(image, b); }) ||
           attempt([&](tstr8*& b) { return img__fromdataurl(image, b); });
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) img__setsize(image, 1, 1);
  return ok;
}

bool clip__setimage(tobjectex* image) { return clip__setimageex(image, ""); }

bool clip__setimageex(tobjectex* image, const std::string& options) {
  // Every format is made before the clipboard is opened and emptied, so an image that cannot be
  // written never costs the user what the clipboard held.
  tstr8* png = nullptr;
  tstr8* v5 = nullptr;
  tstr8* dib = nullptr;
  tstr8* work = nullptr;
  bool ok = false;
  try {
    int32_t bits = 0, w = 0, h = 0;
    bool anim = false;
    if (!img__describe(image, bits, w, h, anim) || bits <= 0 || w <= 0 || h <= 0) return false;
    const std::string lower = txt__lower(options);
    // The option is found anywhere in the text and in any letter case. Once PNG is wanted, failing
    // to make it fails the whole call.
    const bool wantpng = img__hastransparency(image) || lower.find("32bitplus") != std::string::npos;
    std::string error;
    work = str__new();
    bool made = work != nullptr;
    if (made && wantpng) {
      made = clip__cfpng() && png__writeopt(image, work, options, error) && work->len64() > 0;
      if (made) made = (png = globalcopy(work->pbytes(), work->len64(), false)) != nullptr;
    }
    if (made) {
      // The work string is reused, so it is cleared first and its length then measures this format
      // alone.
      str__clear(work);
      made = bmp__writergb(image, work, options, false, 124, 32) && work->len64() > 0 &&
             (v5 = globalcopy(work->pbytes(), work->len64(), false)) != nullptr;
    }
    if (made) {
      str__clear(work);
      made = bmp__writergb(image, work, "", false, 40, 24) && work->len64() > 0 &&
             (dib = globalcopy(work->pbytes(), work->len64(), false)) != nullptr;
    }
    if (made) {
      closer c;
      if (clip__openempty(c.opened)) {
        ok = true;
        // Placing order matters, as programs that list the formats meet the earliest first. A
        // refusal stops the sequence and answers false, with the formats already placed left on
        // the clipboard.
        if (png) ok = handover(clip__cfpng(), png);
        if (ok) ok = handover(clip__cfdibv5, v5);
        if (ok) ok = handover(clip__cfdib, dib);
      }
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(work);
  obj__freeandnil(png);
  obj__freeandnil(v5);
  obj__freeandnil(dib);
  return ok;
}

bool gui__taskfailed(std::string& text) {
  text = "Task failed";
  return true;
}
