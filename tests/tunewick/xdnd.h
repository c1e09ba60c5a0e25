// A small drag source on an X server: offers names to a window through the X drag-and-drop
// protocol, as a file manager does. X's names come last, after every other header of a test, so
// that its macros cannot reach them: include this one last.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace {

// The URI a file manager offers for the file at `path` (any bytes): "file://" and the path, each
// byte but ASCII letters, digits and "/-_.~" percent-encoded.
[[maybe_unused]] std::string xdndfileuri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += (char)c;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A small drag source: offers `uris` (text/uri-list) to the window at root point (x, y) through
// XdndEnter, XdndPosition and XdndDrop, hands the data over when asked and waits for XdndFinished.
[[maybe_unused]] bool xdnddrop(const std::string& display, unsigned long target, int x, int y, const std::string& uris) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Window src = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char* n) { return XInternAtom(d, n, False); };
  const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
             status = atom("XdndStatus"), drop = atom("XdndDrop"), finished = atom("XdndFinished"),
             selection = atom("XdndSelection"), copy = atom("XdndActionCopy"), urilist = atom("text/uri-list");
  XSetSelectionOwner(d, selection, src, CurrentTime);
  auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)src;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  };
  // The target's protocol version, at most 5.
  long version = 5;
  {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
            Success &&
        data && n == 1)
      version = std::min(version, *(long*)data);
    if (data) XFree(data);
  }
  send(enter, version << 24, (long)urilist, 0, 0);
  send(position, 0, ((long)x << 16) | y, CurrentTime, (long)copy);
  bool accepted = false, done = false, dropped = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == status) {
        accepted = (e.xclient.data.l[1] & 1) != 0;
        if (accepted && !dropped) {
          send(drop, 0, CurrentTime, 0, 0);
          dropped = true;
        }
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        done = true;
      } else if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == urilist) {
          XChangeProperty(d, r.requestor, r.property, urilist, 8, PropModeReplace,
                          (const unsigned char*)uris.data(), (int)uris.size());
          reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XDestroyWindow(d, src);
  XCloseDisplay(d);
  return accepted && done;
}

}  // namespace
