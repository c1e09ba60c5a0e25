// The clipboard: Win32 semantics over the store of owned blocks, bridged to X11 when it runs.
#include "platform/user32/user32_clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/clipboard_x11.h"

namespace {

// Registered formats take the numbers 0xC000 to 0xFFFF, as in Win32.
constexpr UINT kfirstregistered = 0xC000;

// The format decides what the handle is: a GDI bitmap for CF_BITMAP, a global memory block for the
// others. freehandle depends on this to pick the right release call.
struct entry {
  UINT format;
  HANDLE h;
};

// The lock is recursive because functions that hold it call others that take it, as
// RegisterClipboardFormatA does with plat__clipformat. While owned is set, reads are answered from
// local alone; otherwise they go to the other program's content, with fetched as the cache.
struct clipstate {
  std::recursive_mutex lock;
  bool open = false;
  std::thread::id openthread;
  HWND openhwnd = nullptr;
  bool changed = false;         // content changed during this open: published at close
  bool owned = false;           // the content is this process's (emptied by it, not taken since)
  bool lostwhileopen = false;   // taken by another program while open: dropped at close
  HWND owner = nullptr;
  std::vector<entry> local;     // owned content, in put order
  std::vector<entry> fetched;   // blocks read from another program, freed when its owner changes
  uint64_t fetchedserial = 0;
  std::vector<std::string> names;  // registered names, index = format - 0xC000
};
// A local static is built on first use, so the state is ready even for a call made during static
// initialization.
clipstate& st() {
  static clipstate s;
  return s;
}

void freehandle(UINT format, HANDLE h) {
  if (!h) return;
  if (format == CF_BITMAP)
    gdi32::DeleteObject((HGDIOBJ)h);
  else
    kernel32::GlobalFree(h);
}

void freeall(std::vector<entry>& v) {
  for (auto& e : v) freehandle(e.format, e.h);
  v.clear();
}

bool lowereq(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 0x7F can be.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// The clipboard is held by a thread, not by a window. Call this with the lock held.
bool openbyme(clipstate& s) { return s.open && s.openthread == std::this_thread::get_id(); }

// Copies a global block whole.
bool blockbytes(HANDLE h, std::string& out) {
  out.clear();
  SIZE_T n = kernel32::GlobalSize(h);
  void* p = kernel32::GlobalLock(h);
  // A failed lock still counts as success with empty content when the handle is not null and its
  // size is zero.
  if (!p) return n == 0 && h;
  out.assign((const char*)p, n);
  kernel32::GlobalUnlock(h);
  return true;
}

HANDLE newblock(const std::string& bytes) {
  // At least one byte is asked for, since Win32 treats a movable block of zero bytes as discarded
  // and it could not be locked.
  HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
  if (!h) return nullptr;
  void* p = kernel32::GlobalLock(h);
  if (!p) {
    kernel32::GlobalFree(h);
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  kernel32::GlobalUnlock(h);
  return h;
}

// Frees every handle that GetClipboardData gave out for another program's content, so those
// handles are dead after this call.
void dropfetched(clipstate& s) {
  freeall(s.fetched);
  s.fetchedserial = 0;
}

}  // namespace

void plat__clippump() {
  try {
    clipx__pumpifready();
  } catch (...) {
  }
}

// Looks up only and never registers: an unknown name gives 0. The number is the base plus the
// index, so the third name registered is 0xC002.
UINT plat__clipformat(const char* name) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (lowereq(s.names[i], name)) return kfirstregistered + (UINT)i;
  return 0;
}

std::vector<UINT> plat__cliplocalformats() {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  std::vector<UINT> out;
  if (s.owned)
    for (auto& e : s.local) out.push_back(e.format);
  return out;
}

bool plat__cliplocalbytes(UINT format, std::string& out) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  out.clear();
  // A bitmap handle is no global block, so it has no bytes to give here.
  if (!s.owned || format == CF_BITMAP) return false;
  for (auto& e : s.local)
    if (e.format == format) return blockbytes(e.h, out);
  return false;
}

// Another program has taken the clipboard. With the clipboard closed the blocks go at once; while
// it is open only a flag is set, and CloseClipboard settles it.
void plat__cliplostownership() {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!s.owned) return;
  if (s.open) {
    s.lostwhileopen = true;  // blocks may be in use until the clipboard closes
    return;
  }
  s.owned = false;
  s.owner = nullptr;
  freeall(s.local);
}

namespace user32 {

BOOL OpenClipboard(HWND hwnd) {
  try {
    auto& s = st();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    // Only an open by another thread is refused; the same thread may open again.
    if (s.open && s.openthread != std::this_thread::get_id()) {
      plat__setlasterror(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    clipx__pump();  // owner changes that arrived meanwhile
    // Blocks fetched earlier stay usable for as long as the serial shows the same owner, so
    // repeated pastes need no new read.
    if (clipx__active() && s.fetchedserial != clipx__ownerserial()) dropfetched(s);
    s.open = true;
    s.openthread = std::this_thread::get_id();
    s.openhwnd = hwnd;
    s.changed = false;
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL CloseClipboard(void) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!openbyme(s)) {
    plat__setlasterror(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  s.open = false;
  s.openhwnd = nullptr;
  if (s.lostwhileopen) {
    s.lostwhileopen = false;
    // When the content was changed during this open, the new blocks are kept and published below,
    // which offers them to other programs again. Otherwise the takeover stands and the old blocks
    // are freed.
    if (!s.changed) {
      s.owned = false;
      s.owner = nullptr;
      freeall(s.local);
    }
  }
  if (s.changed && s.owned) {
    s.changed = false;
    try {
      if (clipx__active()) {
        std::vector<std::pair<UINT, std::string>> content;
        for (auto& e : s.local) {
          std::string bytes;
          // Bitmaps and blocks that cannot be read are left out of what other programs see, but
          // stay in local for this process.
          if (e.format != CF_BITMAP && blockbytes(e.h, bytes)) content.emplace_back(e.format, std::move(bytes));
        }
        clipx__publish(std::move(content));
      }
    } catch (...) {
      // Other programs do not see this content; inside the program it is still there.
    }
  }
  return TRUE;
}

// Has to come between OpenClipboard and the first SetClipboardData, because it is what makes this
// process the owner. The window given to OpenClipboard becomes the owner window, and handles given
// out before are freed.
BOOL EmptyClipboard(void) {
  auto& s = st();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!openbyme(s)) {
    plat__setlasterror(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  freeall(s.local);
  dropfetched(s);
  s.owned = true;
  s.lostwhileopen = false;
  s.owner = s.openhwnd;
  s.changed = true;
  return TRUE;
}

// Needs no open clipboard. The last error is cleared on a plain "no", so a caller can tell it from
// a failure.
BOOL IsClipboardFormatAvailable(UINT format) {
  try {
    auto& s = st();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    // Asked several times a second (the paste buttons): the owner state that the connection's
    // events keep answers, without a read of the connection when nothing came.
    clipx__refresh();
    if (s.owned) {
      for (auto& e : s.local)
        if (e.format == format) return TRUE;
      plat__setlasterror(ERROR_SUCCESS);
      return FALSE;
    }
    if (clipx__active() && clipx__foreign() && clipx__foreignhas(format)) return TRUE;
    plat__setlasterror(ERROR_SUCCESS);
    return FALSE;
  } catch (...) {
    return FALSE;
  }
}

// The returned handle still belongs to the clipboard and the caller must not free it. Own content
// is returned as the very handle that was put; foreign content is read once per format, kept in
// fetched and given out again on later calls.
HANDLE GetClipboardData(UINT format) {
  try {
    auto& s = st();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (!openbyme(s)) {
      plat__setlasterror(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    if (s.owned) {
      for (auto& e : s.local)
        if (e.format == format) return e.h;
      plat__setlasterror(ERROR_INVALID_DATA);  // not on the clipboard
      return nullptr;
    }
    if (!clipx__active() || !clipx__foreign() || format == CF_BITMAP) {
      plat__setlasterror(ERROR_INVALID_DATA);
      return nullptr;
    }
    uint64_t serial = clipx__ownerserial();
    if (s.fetchedserial != serial) dropfetched(s);
    for (auto& e : s.fetched)
      if (e.format == format) return e.h;
    std::string bytes;
    if (!clipx__foreignread(format, bytes)) {
      plat__setlasterror(ERROR_INVALID_DATA);
      return nullptr;
    }
    HANDLE h = newblock(bytes);
    if (!h) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (clipx__ownerserial() != serial) dropfetched(s);  // the owner changed while we read
    s.fetched.push_back(entry{format, h});
    s.fetchedserial = clipx__ownerserial();
    return h;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// On success the clipboard owns the handle and frees it later; when null is returned the handle is
// still the caller's.
HANDLE SetClipboardData(UINT format, HANDLE h) {
  try {
    auto& s = st();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (!openbyme(s)) {
      plat__setlasterror(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    if (!s.owned) {  // only the clipboard's owner (who emptied it) puts data
      plat__setlasterror(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (format == 0 || !h) {  // rendering on request is not offered
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (format != CF_BITMAP && !plat__isglobalblock(plat__handlevalue(h))) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    bool replaced = false;
    for (auto& e : s.local)
      if (e.format == format) {
        // Putting the same handle again must not free it, since it stays in the entry.
        if (e.h != h) freehandle(e.format, e.h);
        e.h = h;
        replaced = true;
      }
    // There is one entry for a format: a repeated put replaces the handle in its old place, and
    // only a new format goes to the end.
    if (!replaced) s.local.push_back(entry{format, h});
    s.changed = true;
    return h;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  try {
    if (!name || !*name) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto& s = st();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (UINT f = plat__clipformat(name)) return f;
    // 0xC000 + 0x4000 is 0x10000, so one more name would not fit the 16-bit range.
    if (s.names.size() >= 0x4000) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    s.names.emplace_back(name);
    return kfirstregistered + (UINT)(s.names.size() - 1);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, OpenClipboard),
                                                  PLAT_EXPORT(user32, CloseClipboard),
                                                  PLAT_EXPORT(user32, EmptyClipboard),
                                                  PLAT_EXPORT(user32, IsClipboardFormatAvailable),
                                                  PLAT_EXPORT(user32, GetClipboardData),
                                                  PLAT_EXPORT(user32, SetClipboardData),
                                                  PLAT_EXPORT(user32, RegisterClipboardFormatA)}),
                 0);
}  // namespace
