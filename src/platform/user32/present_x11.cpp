// The backing pixels of a top-level window on X11 and their present (see present_x11.h).
#include "platform/user32/present_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/x11own.h"

struct plat__xpresent {
  Display* d = nullptr;    // the layer's own connection, which the message wait does not watch
  Display* sdl = nullptr;  // SDL's, which makes, sizes, maps and destroys the window
  Window win = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  bool shm = false;  // the server may attach shared memory (it runs on this machine and has MIT-SHM)
  XShmSegmentInfo seg{};
  bool attached = false;
  XImage* img = nullptr;
  std::vector<uint32_t> plain;  // the pixels without shared memory
  int w = 0, h = 0;
  // While the server may still read the shared pixels: the sequence number of the last put.
  bool reading = false;
  unsigned long lastput = 0;
  std::thread filler;  // fills in the pages of new shared pixels (prefill)
  Pixmap backdrop = 0;  // the first map's background, made ahead of it (plat__xpresentwarm)
};

namespace {

std::atomic<bool> g_plain{false};  // test seam: no shared memory for new windows

bool g_trapped = false;
int trap(Display*, XErrorEvent*) {
  g_trapped = true;
  return 0;
}

// A server on this machine: a shared memory segment id means the same segment to both sides.
bool localserver(Display* d) {
  const char* name = DisplayString(d);
  return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool serverdone(const plat__xpresent& p) {
  return (long)(LastKnownRequestProcessed(p.d) - p.lastput) >= 0;
}

// Returns once the server has read the shared pixels of every put so far. Any event or reply the
// server sent after the last put tells it: the completion events are read off the connection
// (nothing else asks for events on it, so all are dropped), without blocking while the server has
// already sent them (the usual case: they came long before the next paint), else waiting for them
// in poll(). A server that has sent nothing after a long while gets a round trip.
void settle(plat__xpresent& p) {
  if (!p.reading) return;
  using namespace std::chrono;
  const auto end = steady_clock::now() + milliseconds(250);
  XEvent e;
  for (;;) {
    while (XQLength(p.d) > 0) XNextEvent(p.d, &e);
    if (serverdone(p)) break;
    if (XEventsQueued(p.d, QueuedAfterReading) > 0) continue;
    const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
    if (left <= 0) {
      XSync(p.d, False);
      break;
    }
    pollfd f{ConnectionNumber(p.d), POLLIN, 0};
    poll(&f, 1, (int)left);
  }
  p.reading = false;
}

// The server takes the requests of two connections in no set order. What SDL asked for the window
// (a new size, a map) comes before what is put on it here: a round trip on SDL's connection when it
// sent anything the server has not answered for (rare: SDL waits for its own resizes and maps).
void afterSDL(plat__xpresent& p) {
  if ((long)(NextRequest(p.sdl) - 1 - LastKnownRequestProcessed(p.sdl)) > 0) XSync(p.sdl, False);
}

void dropimage(plat__xpresent& p) {
  if (p.filler.joinable()) p.filler.join();
  settle(p);
  if (p.backdrop) {
    XFreePixmap(p.d, p.backdrop);
    p.backdrop = 0;
  }
  if (p.attached) {
    XShmDetach(p.d, &p.seg);
    XFlush(p.d);
    p.attached = false;
  }
  if (p.seg.shmaddr) {
    shmdt(p.seg.shmaddr);
    p.seg = XShmSegmentInfo{};
  }
  if (p.img) {
    p.img->data = nullptr;  // the pixels are not the image's to free
    XDestroyImage(p.img);
    p.img = nullptr;
  }
  p.plain.clear();
  p.plain.shrink_to_fit();
  p.w = p.h = 0;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// New shared pixels have no pages yet: the first paint of a large window took a page fault per
// 4 KiB of them (a few milliseconds for a full-screen window). A thread of their own fills the
// pages in, all in one call, while the program paints; the kernel gives the same zeroed pages either
// way, so the pixels do not change. Kernels without the call leave the faults to the first writes.
void prefill(plat__xpresent& p, size_t bytes) {
  void* at = p.seg.shmaddr;
  try {
    p.filler = std::thread([at, bytes] { (void)madvise(at, bytes, MADV_POPULATE_WRITE); });
  } catch (...) {
    // No thread: the first writes fault the pages in.
  }
}

// A shared image of w x h; false (nothing kept) when the server cannot attach it.
bool makeshared(plat__xpresent& p, int w, int h) {
  p.seg = XShmSegmentInfo{};
  p.seg.shmid = -1;
  p.img = XShmCreateImage(p.d, p.visual, (unsigned)p.depth, ZPixmap, nullptr, &p.seg, (unsigned)w, (unsigned)h);
  if (!p.img) return false;
  bool ok = p.img->bits_per_pixel == 32 && p.img->byte_order == LSBFirst;
  if (ok) {
    p.seg.shmid = shmget(IPC_PRIVATE, (size_t)p.img->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
    ok = p.seg.shmid >= 0;
  }
  if (ok) {
    void* a = shmat(p.seg.shmid, nullptr, 0);
    ok = a != (void*)-1;
    p.seg.shmaddr = p.img->data = ok ? static_cast<char*>(a) : nullptr;
    p.seg.readOnly = True;
  }
  if (ok) {
    XSync(p.d, False);
    g_trapped = false;
    auto* old = XSetErrorHandler(&trap);
    XShmAttach(p.d, &p.seg);
    XSync(p.d, False);
    XSetErrorHandler(old);
    ok = !g_trapped;
    p.attached = ok;
  }
  // Gone as soon as both sides let go of it, even if this process dies.
  if (p.seg.shmid >= 0) shmctl(p.seg.shmid, IPC_RMID, nullptr);
  if (!ok) {
    dropimage(p);
    return false;
  }
  prefill(p, (size_t)p.img->bytes_per_line * (size_t)h);
  return true;
}

bool makeplain(plat__xpresent& p, int w, int h) {
  p.plain.assign((size_t)w * (size_t)h, 0);
  p.img = XCreateImage(p.d, p.visual, (unsigned)p.depth, ZPixmap, 0, reinterpret_cast<char*>(p.plain.data()),
                       (unsigned)w, (unsigned)h, 32, w * 4);
  if (!p.img || p.img->bits_per_pixel != 32 || p.img->byte_order != LSBFirst) {
    dropimage(p);
    return false;
  }
  return true;
}

}  // namespace

plat__xpresent* plat__xpresentmake(SDL_Window* win) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return nullptr;
  Display* sdl = info.info.x11.display;
  XWindowAttributes a{};
  // A round trip: the window SDL made is known to the server before anything draws on it.
  if (!XGetWindowAttributes(sdl, info.info.x11.window, &a) || !a.visual || a.depth != 24 ||
      a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF)
    return nullptr;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  Display* d = plat__x11own();
  if (!d) return nullptr;
  auto* p = new plat__xpresent;
  p->d = d;
  p->sdl = sdl;
  p->win = info.info.x11.window;
  p->visual = a.visual;
  p->depth = a.depth;
  p->gc = XCreateGC(d, p->win, 0, nullptr);
  XSetGraphicsExposures(d, p->gc, False);  // no NoExpose event after each put
  p->shm = !g_plain && localserver(d) && XShmQueryExtension(d);
  return p;
}

void plat__xpresentend(plat__xpresent* p) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> g(plat__x11ownlock());
    dropimage(*p);
    if (p->gc) XFreeGC(p->d, p->gc);
    // Everything asked for the window here is done before SDL's connection destroys it.
    auto* old = XSetErrorHandler(&trap);
    XSync(p->d, False);
    XSetErrorHandler(old);
  }
  delete p;
}

namespace {

bool sized(plat__xpresent* p, int width, int height) {
  if (width != p->w || height != p->h) {
    dropimage(*p);
    if (p->shm && !makeshared(*p, width, height)) p->shm = false;  // never again for this window
    if (!p->img && !makeplain(*p, width, height)) return false;
    p->w = width;
    p->h = height;
  }
  return true;
}

}  // namespace

void plat__xpresentready(plat__xpresent* p, int width, int height) {
  if (!p || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  sized(p, width, height);
}

bool plat__xpresentsurface(plat__xpresent* p, int width, int height, plat__surface& out) {
  if (!p || width <= 0 || height <= 0) return false;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  if (!sized(p, width, height)) return false;
  settle(*p);
  out = plat__surface{};
  out.bits = reinterpret_cast<uint8_t*>(p->img->data);
  out.width = p->w;
  out.height = p->h;
  out.stride = p->img->bytes_per_line;
  out.bpp = 32;
  return true;
}

void plat__xpresentput(plat__xpresent* p, const SDL_Rect* rects, int n) {
  if (!p || !p->img || n <= 0) return;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  afterSDL(*p);
  if (p->backdrop) {  // made for a map at the first paint that did not come (plat__xpresentwarm)
    XFreePixmap(p->d, p->backdrop);
    p->backdrop = 0;
  }
  // One completion event, for the last rectangle: the server takes the requests in order, so
  // once it has read that one it has read them all, and the next paint reads one event, not one
  // for each rectangle.
  for (int i = 0; i < n; ++i) {
    const SDL_Rect& r = rects[i];
    if (p->attached)
      XShmPutImage(p->d, p->win, p->gc, p->img, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h, i == n - 1);
    else
      XPutImage(p->d, p->win, p->gc, p->img, r.x, r.y, r.x, r.y, (unsigned)r.w, (unsigned)r.h);
  }
  if (p->attached) {
    p->reading = true;
    p->lastput = NextRequest(p->d) - 1;
  }
  XFlush(p->d);
}

// The server's first read of new shared pixels into a new pixmap of the window's size costs it a
// few milliseconds (its page faults), which came between the first paint and the map while the
// backdrop was made. Made here, before the paint, the server does that work while the program
// paints; the backdrop then only copies the painted pixels into this pixmap. Nothing shows the
// pixmap before then, and that copy overwrites all of it. A window shown some other way (as a
// minimised one) lets it go at its first present.
void plat__xpresentwarm(plat__xpresent* p) {
  if (!p || !p->attached || p->backdrop) return;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  g_trapped = false;
  auto* old = XSetErrorHandler(&trap);
  const Pixmap px = XCreatePixmap(p->d, p->win, (unsigned)p->w, (unsigned)p->h, (unsigned)p->depth);
  XSync(p->d, False);  // a pixmap the server could not make is known here, not later
  XSetErrorHandler(old);
  if (g_trapped) return;
  p->backdrop = px;
  XShmPutImage(p->d, px, p->gc, p->img, 0, 0, 0, 0, (unsigned)p->w, (unsigned)p->h, False);
  XFlush(p->d);
}

// The requests here are done (a round trip) before SDL's connection maps the window.
bool plat__xpresentbackdrop(plat__xpresent* p) {
  if (!p || !p->img) return false;
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  afterSDL(*p);
  XSync(p->d, False);
  g_trapped = false;
  auto* old = XSetErrorHandler(&trap);
  const Pixmap px =
      p->backdrop ? p->backdrop : XCreatePixmap(p->d, p->win, (unsigned)p->w, (unsigned)p->h, (unsigned)p->depth);
  p->backdrop = 0;  // freed below, once the window holds it
  if (p->attached)
    XShmPutImage(p->d, px, p->gc, p->img, 0, 0, 0, 0, (unsigned)p->w, (unsigned)p->h, False);
  else
    XPutImage(p->d, px, p->gc, p->img, 0, 0, 0, 0, (unsigned)p->w, (unsigned)p->h);
  XSetWindowBackgroundPixmap(p->d, p->win, px);
  XFreePixmap(p->d, px);  // the window holds it while it is the background
  XSync(p->d, False);     // the server has read the shared pixels, and any failure is known
  XSetErrorHandler(old);
  if (!g_trapped) return true;
  XSetWindowBackgroundPixmap(p->d, p->win, None);
  XFlush(p->d);
  return false;
}

// Called once SDL has seen the map done: the background goes after the server drew it.
void plat__xpresentbackdropend(plat__xpresent* p, bool shown) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> g(plat__x11ownlock());
    XSetWindowBackgroundPixmap(p->d, p->win, None);
    XFlush(p->d);
  }
  if (!shown && p->img) {
    SDL_Rect all{0, 0, p->w, p->h};
    plat__xpresentput(p, &all, 1);
  }
}

void plat__xpresenttestplain(bool on) { g_plain = on; }
