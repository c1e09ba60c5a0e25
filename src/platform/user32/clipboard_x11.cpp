// The X11 CLIPBOARD owner and reader. A connection and an unmapped window of the layer's own
// serve requests of other programs (TARGETS, TIMESTAMP, MULTIPLE and every data target, large
// data by INCR) and read what other programs own, with time-outs. XFIXES tells when the owner
// changes; its targets are then fetched in the background, so asking whether a format is there
// never waits. At exit, owned content goes to the clipboard manager when one runs. The same
// connection hears the root window's work-area properties change (user32_monitor.h).
#include "platform/user32/clipboard_x11.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/sdl.h"
#include "platform/user32/clipboard_convert.h"
#include "platform/user32/user32_clipboard.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/xflush.h"

namespace {

// Waits: for a first answer of another program, for each further piece of an INCR transfer,
// for the owner's targets, and for the clipboard manager at exit.
constexpr int kreplyms = 2000;
constexpr int ktargetsms = 1000;
constexpr int khandoffms = 5000;
// An INCR transfer to another program that makes no progress for this long is dropped.
constexpr int kstallms = 10000;
// A whole INCR transfer from another program, however steadily it drips, ends after this long.
constexpr uint64_t kincrtotalms = 30000;
// Data at most taken from another program (a 256 MiB picture and its file headers).
constexpr size_t kmaxread = 320u << 20;
// The two in force (tests set smaller ones).
std::atomic<uint64_t> g_incrtotalms{kincrtotalms};
std::atomic<size_t> g_maxread{kmaxread};
// Data larger than this goes by INCR, in pieces of this size.
constexpr size_t kchunk = 256u << 10;

uint64_t nowms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Formats and the targets that carry them: the first target is what the owner side calls the
// format; reading prefers the targets in this order.
struct formatmap {
  const char* name;  // registered name, or nullptr for a standard format
  UINT number;       // standard format number
  std::vector<const char*> targets;
};
const std::vector<formatmap>& formatmaps() {
  static const std::vector<formatmap> m = {
      {nullptr, CF_TEXT, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}},
      {"PNG", 0, {"image/png"}},
      {nullptr, CF_DIB, {"image/bmp", "image/x-bmp", "image/x-MS-bmp"}},
      {"HTML Format", 0, {"text/html"}},
      {"Rich Text Format", 0, {"text/rtf", "application/rtf"}},
      {"RTF As Text", 0, {"text/rtf", "application/rtf"}},
      {"Scrivora Document", 0, {"application/x-scrivora-document"}},
      {"Verbalon Document", 0, {"application/x-verbalon-document"}},
  };
  return m;
}

struct transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<const std::string> data;
  size_t offset = 0;
  uint64_t lastms = 0;
};

struct xstate {
  bool decided = false, active = false;
  Display* dpy = nullptr;
  Window win = 0;
  int fixesbase = 0;
  Atom CLIPBOARD = 0, TARGETS = 0, TIMESTAMP = 0, MULTIPLE = 0, INCR = 0, ATOM_PAIR = 0, UTF8_STRING = 0,
       CLIPBOARD_MANAGER = 0, SAVE_TARGETS = 0, propdata = 0, proptargets = 0, proptime = 0, propsave = 0;
  Atom WORKAREA = 0, CURRENTDESKTOP = 0;  // the root window's properties the monitors follow
  std::map<std::string, Atom> atoms;

  // What this process owns.
  bool owning = false;
  Time owntime = 0;
  std::map<UINT, std::string> content;
  std::map<Atom, std::shared_ptr<const std::string>> served;  // converted on first request
  std::vector<transfer> transfers;

  // What another program owns.
  Window foreign = None;
  bool targetsknown = false;
  std::vector<std::vector<Atom>> mapatoms;  // each format's targets as atoms, in formatmaps() order
  std::vector<Atom> foreigntargets;
  uint64_t serial = 1;

  // Replies awaited by a waiting call.
  Atom readtarget = None;
  bool gotreply = false;
  XSelectionEvent reply{};
  int newvalues = 0;
  uint64_t abandoned = 0;  // INCR reads given up on (each moves later reads to a new property)
  bool gottime = false;
  Time servertime = 0;
  bool savedone = false;

  // Wakes WaitMessage when the connection has input.
  std::thread watcher;
  std::mutex wlock;
  std::condition_variable wcv;
  bool wstop = false;
  int wstopfd = -1;  // readable once the watcher is to stop, so it can sleep without a time limit
  std::atomic<bool> readable{true};  // the watcher saw the connection readable since the last drain
  uint64_t pumped = 0;
};
xstate& xs() {
  static xstate s;
  return s;
}

XErrorHandler g_preverror = nullptr;
// Errors on the layer's connection (a requestor window that went away) are expected and
// ignored; others go to the handler that was there before.
int onerror(Display* d, XErrorEvent* e) {
  if (d == xs().dpy) return 0;
  return g_preverror ? g_preverror(d, e) : 0;
}

Atom atom(const std::string& name) {
  auto& s = xs();
  auto it = s.atoms.find(name);
  if (it != s.atoms.end()) return it->second;
  Atom a = XInternAtom(s.dpy, name.c_str(), False);
  s.atoms[name] = a;
  return a;
}

// Interns the names not known yet in one request: each XInternAtom alone is a round trip to the
// server, and the start needs some thirty of them before the first window is painted.
void internall(const std::vector<const char*>& names) {
  auto& s = xs();
  std::vector<char*> want;
  for (const char* n : names)
    if (!s.atoms.count(n) && std::find_if(want.begin(), want.end(), [&](const char* w) { return std::strcmp(w, n) == 0; }) == want.end())
      want.push_back(const_cast<char*>(n));
  if (want.empty()) return;
  std::vector<Atom> got(want.size(), None);
  XInternAtoms(s.dpy, want.data(), (int)want.size(), False, got.data());
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != None) s.atoms[want[i]] = got[i];  // a name left out is asked again alone
}

UINT numberof(const formatmap& f) { return f.name ? plat__clipformat(f.name) : f.number; }

// Reads a property whole: its type, format and bytes (format-32 items as longs, as Xlib gives them).
bool readprop(Window w, Atom prop, bool del, Atom& type, int& format, std::string& bytes, size_t cap) {
  auto& s = xs();
  bytes.clear();
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(s.dpy, w, prop, 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data) != Success)
    return false;
  if (data) XFree(data);
  if (type == None) return false;
  if (after > cap) {
    if (del) XDeleteProperty(s.dpy, w, prop);
    return false;
  }
  data = nullptr;
  if (XGetWindowProperty(s.dpy, w, prop, 0, (long)((after + 3) / 4), del ? True : False, AnyPropertyType, &type,
                         &format, &n, &after, &data) != Success)
    return false;
  size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  if (data) {
    bytes.assign((const char*)data, n * unit);
    XFree(data);
  }
  return true;
}

std::vector<Atom> asatoms(const std::string& bytes, int format) {
  std::vector<Atom> out;
  if (format != 32) return out;
  for (size_t i = 0; i + sizeof(long) <= bytes.size(); i += sizeof(long)) {
    long v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    out.push_back((Atom)v);
  }
  return out;
}

void asktargets(Time t) {
  auto& s = xs();
  XDeleteProperty(s.dpy, s.win, s.proptargets);
  XConvertSelection(s.dpy, s.CLIPBOARD, s.TARGETS, s.proptargets, s.win, t);
  XFlush(s.dpy);
}

void ownerchanged(Window owner, Time t) {
  auto& s = xs();
  ++s.serial;
  s.foreigntargets.clear();
  if (owner == s.win) {
    s.foreign = None;
    s.targetsknown = true;
    return;
  }
  s.foreign = owner;
  s.targetsknown = owner == None;
  if (owner != None) asktargets(t);
}

// The data a target carries, made from the owned content on first request.
std::shared_ptr<const std::string> servedata(Atom target, Atom& type) {
  auto& s = xs();
  type = target;
  auto it = s.served.find(target);
  if (it != s.served.end()) return it->second;
  auto has = [&](UINT f) { return f && s.content.count(f); };
  auto get = [&](UINT f) -> const std::string& { return s.content.at(f); };
  std::string out;
  bool ok = false;
  const UINT png = plat__clipformat("PNG"), html = plat__clipformat("HTML Format"),
             rtf = plat__clipformat("Rich Text Format"), rtf2 = plat__clipformat("RTF As Text");
  if (target == s.UTF8_STRING || target == atom("text/plain;charset=utf-8") || target == atom("text/plain") ||
      target == atom("TEXT")) {
    if ((ok = has(CF_TEXT))) out = clipconv__texttoutf8(get(CF_TEXT));
    if (target == atom("TEXT")) type = s.UTF8_STRING;
  } else if (target == XA_STRING) {
    if ((ok = has(CF_TEXT))) out = clipconv__texttolatin1(get(CF_TEXT));
  } else if (target == atom("image/png")) {
    if (has(png))
      ok = (out = get(png), true);
    else if (has(CF_DIBV5))
      ok = clipconv__dibtopng(get(CF_DIBV5), out);
    else if (has(CF_DIB))
      ok = clipconv__dibtopng(get(CF_DIB), out);
  } else if (target == atom("image/bmp")) {
    if (has(CF_DIB))
      ok = clipconv__dibtobmp(get(CF_DIB), out);
    else if (has(CF_DIBV5))
      ok = clipconv__dibtobmp(get(CF_DIBV5), out);
  } else if (target == atom("text/html")) {
    if (has(html)) ok = clipconv__htmlstrip(get(html), out);
  } else if (target == atom("text/rtf") || target == atom("application/rtf")) {
    if (has(rtf) || has(rtf2)) ok = (out = clipconv__cutatzero(get(has(rtf) ? rtf : rtf2)), true);
  } else {
    for (auto& f : formatmaps())
      if (f.name && std::strncmp(f.targets[0], "application/x-", 14) == 0 && target == atom(f.targets[0]) &&
          has(numberof(f)))
        ok = (out = get(numberof(f)), true);
  }
  if (!ok) return nullptr;
  auto p = std::make_shared<const std::string>(std::move(out));
  s.served[target] = p;
  return p;
}

std::vector<Atom> ownedtargets() {
  auto& s = xs();
  std::vector<Atom> t = {s.TARGETS, s.TIMESTAMP, s.MULTIPLE};
  auto has = [&](UINT f) { return f && s.content.count(f); };
  if (has(CF_TEXT))
    for (const char* n : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}) t.push_back(atom(n));
  if (has(plat__clipformat("PNG")) || has(CF_DIB) || has(CF_DIBV5)) t.push_back(atom("image/png"));
  if (has(CF_DIB) || has(CF_DIBV5)) t.push_back(atom("image/bmp"));
  if (has(plat__clipformat("HTML Format"))) t.push_back(atom("text/html"));
  if (has(plat__clipformat("Rich Text Format")) || has(plat__clipformat("RTF As Text"))) {
    t.push_back(atom("text/rtf"));
    t.push_back(atom("application/rtf"));
  }
  for (auto& f : formatmaps())
    if (f.name && std::strncmp(f.targets[0], "application/x-", 14) == 0 && has(numberof(f)))
      t.push_back(atom(f.targets[0]));
  return t;
}

void putatoms(Window w, Atom prop, Atom type, const std::vector<Atom>& list) {
  std::vector<long> v(list.begin(), list.end());
  XChangeProperty(xs().dpy, w, prop, type, 32, PropModeReplace, (const unsigned char*)v.data(), (int)v.size());
}

// Answers one target into a requestor's property; false when it cannot.
bool convert(Window req, Atom target, Atom prop, bool inmultiple) {
  auto& s = xs();
  if (target == s.TARGETS) {
    putatoms(req, prop, XA_ATOM, ownedtargets());
    return true;
  }
  if (target == s.TIMESTAMP) {
    long t = (long)s.owntime;
    XChangeProperty(s.dpy, req, prop, XA_INTEGER, 32, PropModeReplace, (const unsigned char*)&t, 1);
    return true;
  }
  if (target == s.MULTIPLE) {
    if (inmultiple) return false;
    Atom type;
    int format;
    std::string bytes;
    if (!readprop(req, prop, false, type, format, bytes, 1 << 20)) return false;
    auto pairs = asatoms(bytes, format);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i + 1] == None || !convert(req, pairs[i], pairs[i + 1], true)) pairs[i + 1] = None;
    putatoms(req, prop, s.ATOM_PAIR, pairs);
    return true;
  }
  Atom type;
  auto data = servedata(target, type);
  if (!data) return false;
  if (data->size() > kchunk) {
    // INCR: announce the size, then send a piece each time the requestor deletes the property.
    XSelectInput(s.dpy, req, PropertyChangeMask);
    long size = (long)data->size();
    XChangeProperty(s.dpy, req, prop, s.INCR, 32, PropModeReplace, (const unsigned char*)&size, 1);
    s.transfers.push_back(transfer{req, prop, type, data, 0, nowms()});
    return true;
  }
  XChangeProperty(s.dpy, req, prop, type, 8, PropModeReplace, (const unsigned char*)data->data(), (int)data->size());
  return true;
}

void serve(const XSelectionRequestEvent& r) {
  auto& s = xs();
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.display = s.dpy;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = None;
  Atom prop = r.property != None ? r.property : r.target;  // old clients name no property
  if (s.owning && r.selection == s.CLIPBOARD && (r.time == CurrentTime || r.time >= s.owntime)) {
    try {
      if (convert(r.requestor, r.target, prop, false)) n.property = prop;
    } catch (...) {
    }
  }
  XSendEvent(s.dpy, r.requestor, False, NoEventMask, (XEvent*)&n);
  XFlush(s.dpy);
}

// The next piece of an INCR transfer (the requestor deleted the property); a last empty piece ends it.
void incrstep(const XPropertyEvent& e) {
  auto& s = xs();
  for (size_t i = 0; i < s.transfers.size(); ++i) {
    auto& t = s.transfers[i];
    if (t.requestor != e.window || t.property != e.atom) continue;
    size_t n = std::min(kchunk, t.data->size() - t.offset);
    XChangeProperty(s.dpy, t.requestor, t.property, t.type, 8, PropModeReplace,
                    (const unsigned char*)t.data->data() + t.offset, (int)n);
    t.offset += n;
    t.lastms = nowms();
    if (n == 0) {
      bool other = false;
      for (size_t k = 0; k < s.transfers.size(); ++k) other |= k != i && s.transfers[k].requestor == t.requestor;
      if (!other) XSelectInput(s.dpy, t.requestor, NoEventMask);
      s.transfers.erase(s.transfers.begin() + (long)i);
    }
    XFlush(s.dpy);
    return;
  }
}

void handle(XEvent& e) {
  auto& s = xs();
  if (e.type == s.fixesbase + XFixesSelectionNotify) {
    auto& f = (XFixesSelectionNotifyEvent&)e;
    if (f.selection == s.CLIPBOARD) ownerchanged(f.owner, f.selection_timestamp);
    return;
  }
  switch (e.type) {
    case SelectionRequest:
      serve(e.xselectionrequest);
      break;
    case SelectionClear:
      if (e.xselectionclear.selection == s.CLIPBOARD && e.xselectionclear.window == s.win &&
          e.xselectionclear.time >= s.owntime && s.owning) {
        s.owning = false;
        s.content.clear();
        s.served.clear();
        plat__cliplostownership();
        // The program learns of the loss from its next message; a wait that read this event
        // itself must end so that message is looked at.
        plat__wakepump();
      }
      break;
    case SelectionNotify: {
      auto& n = e.xselection;
      if (n.requestor != s.win) break;
      if (n.selection == s.CLIPBOARD_MANAGER && n.target == s.SAVE_TARGETS) {
        s.savedone = true;
      } else if (n.selection == s.CLIPBOARD && n.target == s.TARGETS && n.property != s.propdata) {
        Atom type;
        int format;
        std::string bytes;
        if (n.property == None) {  // the owner offers no list
          s.foreigntargets.clear();
          s.targetsknown = true;
        } else if (readprop(s.win, s.proptargets, true, type, format, bytes, 1 << 20)) {
          s.foreigntargets = asatoms(bytes, format);
          s.targetsknown = true;
        }
        // A reply whose property is gone answered an earlier request that a later reply already
        // consumed: what that reply gave stands.
      } else if (n.selection == s.CLIPBOARD && n.target == s.readtarget) {
        s.gotreply = true;
        s.reply = n;
        s.newvalues = 0;
      }
      break;
    }
    case PropertyNotify: {
      auto& p = e.xproperty;
      if (p.window == DefaultRootWindow(s.dpy)) {
        if (p.atom == s.WORKAREA || p.atom == s.CURRENTDESKTOP) plat__workareachanged();
        break;
      }
      if (p.window == s.win) {
        if (p.atom == s.proptime && p.state == PropertyNewValue) {
          s.gottime = true;
          s.servertime = p.time;
        } else if (p.atom == s.propdata && p.state == PropertyNewValue) {
          ++s.newvalues;
        }
      } else if (p.state == PropertyDelete) {
        incrstep(p);
      }
      break;
    }
    default:
      break;
  }
}

void drain() {
  auto& s = xs();
  while (XPending(s.dpy)) {
    XEvent e;
    XNextEvent(s.dpy, &e);
    handle(e);
  }
}

// Handles events until `done` holds or `ms` pass without it.
bool waituntil(const std::function<bool()>& done, int ms) {
  auto& s = xs();
  uint64_t end = nowms() + (uint64_t)ms;
  for (;;) {
    drain();
    if (done()) return true;
    uint64_t now = nowms();
    if (now >= end) return false;
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    poll(&p, 1, (int)std::min<uint64_t>(end - now, 50));
  }
}

// The server's time now, for taking the selection (a zero-length append to our own property).
Time servertime() {
  auto& s = xs();
  s.gottime = false;
  XChangeProperty(s.dpy, s.win, s.proptime, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(s.dpy);
  if (waituntil([&] { return s.gottime; }, kreplyms)) return s.servertime;
  return CurrentTime;
}

// Reads one target from the owner, INCR transfers included.
bool readtarget(Atom target, std::string& out, Atom& type) {
  auto& s = xs();
  out.clear();
  XDeleteProperty(s.dpy, s.win, s.propdata);
  s.readtarget = target;
  s.gotreply = false;
  XConvertSelection(s.dpy, s.CLIPBOARD, target, s.propdata, s.win, CurrentTime);
  XFlush(s.dpy);
  bool got = waituntil([&] { return s.gotreply; }, kreplyms);
  s.readtarget = None;
  if (!got || s.reply.property == None) return false;
  int format;
  std::string bytes;
  if (!readprop(s.win, s.propdata, true, type, format, bytes, g_maxread)) return false;
  if (type != s.INCR) {
    if (format != 8) return false;
    out = std::move(bytes);
    return true;
  }
  // INCR: every new value of the property is the next piece; an empty piece ends the data.
  // A transfer given up on may still be sending: later reads use a property of their own, so its
  // pieces can never pass for the answer to another request.
  auto abandon = [&] {
    out.clear();
    s.propdata = atom("WENDARYL_CLIP_DATA_" + std::to_string(++s.abandoned));
    return false;
  };
  const uint64_t end = nowms() + g_incrtotalms;
  for (;;) {
    if (nowms() > end || !waituntil([&] { return s.newvalues > 0; }, kreplyms)) return abandon();
    s.newvalues = 0;
    std::string piece;
    if (!readprop(s.win, s.propdata, true, type, format, piece, g_maxread)) continue;
    XFlush(s.dpy);
    if (piece.empty()) return true;
    if (out.size() + piece.size() > g_maxread) return abandon();
    out += piece;
  }
}

bool targetsready(int ms) {
  auto& s = xs();
  if (s.targetsknown) return true;
  return waituntil([&] { return s.targetsknown; }, ms);
}

bool offers(const char* target) {
  auto& s = xs();
  Atom a = atom(target);
  for (Atom t : s.foreigntargets)
    if (t == a) return true;
  return false;
}

const formatmap* mapof(UINT format) {
  for (auto& f : formatmaps())
    if (numberof(f) == format && format) return &f;
  return nullptr;
}

void startwatcher() {
  auto& s = xs();
  int fd = ConnectionNumber(s.dpy);
  s.wstopfd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s.watcher = std::thread([fd] {
    auto& s = xs();
    for (;;) {
      {
        std::lock_guard<std::mutex> g(s.wlock);
        if (s.wstop) return;
      }
      pollfd p[2] = {{fd, POLLIN, 0}, {s.wstopfd, POLLIN, 0}};
      // Without the stop descriptor, look at the stop flag now and then.
      if (poll(p, s.wstopfd >= 0 ? 2 : 1, s.wstopfd >= 0 ? -1 : 200) <= 0) continue;
      if (p[1].revents & POLLIN) continue;
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      s.readable = true;
      std::unique_lock<std::mutex> g(s.wlock);
      uint64_t before = s.pumped;
      g.unlock();
      plat__wakepump();
      g.lock();
      // Let the main thread take the input before looking at the socket again.
      s.wcv.wait_for(g, std::chrono::milliseconds(100), [&] { return s.wstop || s.pumped != before; });
    }
  });
}

void atexithandler() {
  auto& s = xs();
  try {
    clipx__handoff();
  } catch (...) {
  }
  if (s.watcher.joinable()) {
    {
      std::lock_guard<std::mutex> g(s.wlock);
      s.wstop = true;
    }
    s.wcv.notify_all();
    if (s.wstopfd >= 0) {
      const uint64_t one = 1;
      (void)!write(s.wstopfd, &one, sizeof one);
    }
    s.watcher.join();
    if (s.wstopfd >= 0) close(s.wstopfd);
    s.wstopfd = -1;
  }
}

bool start() {
  auto& s = xs();
  if (!plat__sdlvideo()) return false;
  const char* drv = SDL_GetCurrentVideoDriver();
  if (!drv || std::strcmp(drv, "x11") != 0) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  int evbase = 0, errbase = 0;
  if (!XFixesQueryExtension(d, &evbase, &errbase)) {
    XCloseDisplay(d);
    return false;
  }
  s.dpy = d;
  s.fixesbase = evbase;
  g_preverror = XSetErrorHandler(onerror);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  s.win = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                        CWEventMask, &a);
  std::vector<const char*> names = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "INCR", "ATOM_PAIR",
                                    "UTF8_STRING", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "WENDARYL_CLIP_DATA",
                                    "WENDARYL_CLIP_TARGETS", "WENDARYL_CLIP_TIME", "WENDARYL_CLIP_SAVE",
                                    "_NET_WORKAREA", "_NET_CURRENT_DESKTOP"};
  for (auto& f : formatmaps()) names.insert(names.end(), f.targets.begin(), f.targets.end());
  internall(names);
  s.CLIPBOARD = atom("CLIPBOARD");
  s.TARGETS = atom("TARGETS");
  s.TIMESTAMP = atom("TIMESTAMP");
  s.MULTIPLE = atom("MULTIPLE");
  s.INCR = atom("INCR");
  s.ATOM_PAIR = atom("ATOM_PAIR");
  s.UTF8_STRING = atom("UTF8_STRING");
  s.CLIPBOARD_MANAGER = atom("CLIPBOARD_MANAGER");
  s.SAVE_TARGETS = atom("SAVE_TARGETS");
  s.propdata = atom("WENDARYL_CLIP_DATA");
  s.proptargets = atom("WENDARYL_CLIP_TARGETS");
  s.proptime = atom("WENDARYL_CLIP_TIME");
  s.propsave = atom("WENDARYL_CLIP_SAVE");
  // The formats other programs can give us need numbers whether or not the program registered them.
  for (auto& f : formatmaps()) {
    if (f.name) user32::RegisterClipboardFormatA(f.name);
    s.mapatoms.emplace_back();
    for (const char* t : f.targets) s.mapatoms.back().push_back(atom(t));
  }
  XFixesSelectSelectionInput(d, s.win, s.CLIPBOARD,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  ownerchanged(XGetSelectionOwner(d, s.CLIPBOARD), CurrentTime);  // its targets arrive through the pump
  // The connection also hears the window manager publish a new work area on the root window, so
  // that windows follow a panel that comes, goes or changes size.
  s.WORKAREA = atom("_NET_WORKAREA");
  s.CURRENTDESKTOP = atom("_NET_CURRENT_DESKTOP");
  XWindowAttributes ra{};
  const long rootmask = XGetWindowAttributes(d, DefaultRootWindow(d), &ra) ? ra.your_event_mask : 0;
  XSelectInput(d, DefaultRootWindow(d), rootmask | PropertyChangeMask);
  // Objects the exit handler uses must exist before it is registered (they are destroyed after it).
  plat__wakepump();
  plat__cliplocalformats();
  std::atexit(atexithandler);
  startwatcher();
  return true;
}

}  // namespace

bool clipx__active() {
  auto& s = xs();
  if (!plat__ismainthread()) return false;
  if (s.decided) return s.active;
  s.decided = true;
  s.active = start();
  return s.active;
}

void clipx__pump() {
  auto& s = xs();
  if (!plat__ismainthread()) return;
  if (!s.decided) {
    if (!plat__sdlvideoup()) return;
    clipx__active();
  }
  if (!s.active) return;
  s.readable = false;
  drain();
  if (!s.transfers.empty()) {
    uint64_t now = nowms();
    for (size_t i = s.transfers.size(); i-- > 0;)
      if (now - s.transfers[i].lastms > (uint64_t)kstallms) s.transfers.erase(s.transfers.begin() + (long)i);
  }
  {
    std::lock_guard<std::mutex> g(s.wlock);
    ++s.pumped;
  }
  s.wcv.notify_all();
}

// Events Xlib has read and not yet handed out. Only the main thread uses the layer's connection,
// so the count is read without taking the display's lock (the look comes on every turn).
static bool queued() { return XQLength(xs().dpy) > 0; }

void clipx__pumpifready() {
  auto& s = xs();
  if (!plat__ismainthread()) return;
  // Once running, the connection is read only when the watcher saw it readable or Xlib already
  // holds events; a look costs no system call otherwise. (Requests are sent by the calls that
  // make them and before every wait.)
  if (s.decided && s.active && !s.readable && s.transfers.empty() && !queued()) return;
  clipx__pump();
}

void clipx__refresh() {
  auto& s = xs();
  if (!plat__ismainthread()) return;
  if (s.decided && s.active && !s.readable && s.targetsknown && s.transfers.empty() && !queued()) return;
  clipx__pump();
}

int clipx__prepwait(bool ready) {
  auto& s = xs();
  if (!s.active || !s.dpy || !plat__ismainthread()) return -1;
  // The flush comes first: it also reads what the connection holds, into Xlib's queue, where the
  // wait's poll would not see it.
  plat__xflush(s.dpy);
  if (ready || s.readable || queued()) {
    s.readable = false;
    drain();
  }
  return ConnectionNumber(s.dpy);
}

void clipx__publish(std::vector<std::pair<UINT, std::string>> content) {
  auto& s = xs();
  if (!clipx__active() || !plat__ismainthread()) return;
  s.content.clear();
  s.served.clear();
  for (auto& c : content) s.content[c.first] = std::move(c.second);
  Time t = servertime();
  XSetSelectionOwner(s.dpy, s.CLIPBOARD, s.win, t);
  s.owning = XGetSelectionOwner(s.dpy, s.CLIPBOARD) == s.win;
  s.owntime = t;
  if (s.owning) {
    s.foreign = None;
    s.foreigntargets.clear();
    s.targetsknown = true;
  } else {
    s.content.clear();
  }
}

bool clipx__foreign() {
  auto& s = xs();
  return plat__ismainthread() && s.active && s.foreign != None;
}

bool clipx__foreignhas(UINT format) {
  auto& s = xs();
  if (!plat__ismainthread() || !s.active || s.foreign == None || !s.targetsknown) return false;
  if (auto f = mapof(format))
    for (Atom t : s.mapatoms[(size_t)(f - formatmaps().data())])
      for (Atom o : s.foreigntargets)
        if (t == o) return true;
  return false;
}

bool clipx__foreignread(UINT format, std::string& out) {
  auto& s = xs();
  out.clear();
  if (!s.active || !plat__ismainthread() || s.foreign == None) return false;
  auto f = mapof(format);
  if (!f) return false;
  if (!targetsready(ktargetsms)) return false;
  for (const char* t : f->targets) {
    if (!offers(t)) continue;
    Atom type;
    std::string bytes;
    if (!readtarget(atom(t), bytes, type)) continue;
    std::string name = t;
    if (format == CF_TEXT)
      out = name == "STRING" ? clipconv__latin1totext(bytes) : clipconv__utf8totext(bytes);
    else if (format == CF_DIB) {
      if (!clipconv__bmptodib(bytes, out)) continue;
    } else if (name == "text/html")
      out = clipconv__htmlwrap(bytes);
    else if (name == "text/rtf" || name == "application/rtf")
      out = clipconv__cutatzero(bytes) + '\0';
    else
      out = std::move(bytes);
    return true;
  }
  return false;
}

uint64_t clipx__ownerserial() { return xs().serial; }

bool clipx__handoff() {
  auto& s = xs();
  if (!s.active || !s.owning || !plat__ismainthread()) return false;
  drain();
  if (!s.owning || XGetSelectionOwner(s.dpy, s.CLIPBOARD_MANAGER) == None) return false;
  // The targets to keep; the manager reads each from us while we wait.
  std::vector<Atom> keep;
  for (Atom t : ownedtargets())
    if (t != s.TARGETS && t != s.TIMESTAMP && t != s.MULTIPLE) keep.push_back(t);
  putatoms(s.win, s.propsave, XA_ATOM, keep);
  s.savedone = false;
  XConvertSelection(s.dpy, s.CLIPBOARD_MANAGER, s.SAVE_TARGETS, s.propsave, s.win, CurrentTime);
  XFlush(s.dpy);
  bool done = waituntil([&] { return s.savedone && s.transfers.empty(); }, khandoffms);
  return done;
}

void clipx__testlimits(size_t maxread, uint64_t incrtotalms) {
  g_maxread = maxread ? maxread : kmaxread;
  g_incrtotalms = incrtotalms ? incrtotalms : kincrtotalms;
}
