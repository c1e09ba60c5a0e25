// A window of controls for the control benchmarks: the layer, the image library, the drawing
// engine, the control classes, the GUI and the built-in icons started, and one window system of
// a given size whose main panel has its header. The benchmark builds its controls on `main`, then
// `show` shows and paints the window once. One window per run: `ctl__bench<T>()` makes it on first
// use, `ctl__benchfinish<T>` frees it (and stops what it started) once the run is over.
#pragma once
#include "wendctl/wendctl.h"
#include "wendfast/wendfast.h"
#include "wendgui/wendgui.h"
#include "wendimg/image.h"
#include "wendshell/monitors.h"
#include "wendteps/teps.h"
#include "wendwin/wendwin.h"

struct ctl__benchwindow {
  tbasicsystem* sys = nullptr;
  tbasicscroll* main = nullptr;
  ctl__benchwindow(int32_t width, int32_t height) {
    win__apistart();
    img__start();
    fd__start();
    ctl__registerclasses();
    mon__scan();
    gui__start();
    teps__start();
    sys = obj__make<tbasicsystem>(width, height);
    main = dynamic_cast<tbasicscroll*>(sys->mainwindow());
    main->toolbar();
  }
  virtual ~ctl__benchwindow() {
    obj__freeandnil(sys);
    teps__stop();
    gui__stop();
  }
  ctl__benchwindow(const ctl__benchwindow&) = delete;
  ctl__benchwindow& operator=(const ctl__benchwindow&) = delete;
  void show() {
    sys->setshowstate('n');
    MSG msg;
    while (win____PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&msg);
    sys->relayoutall();
    sys->repaintall();
    sys->paintall();
  }
};

template <class T>
T*& ctl__benchone() {
  static T* p = nullptr;
  return p;
}

template <class T>
T& ctl__bench() {
  T*& p = ctl__benchone<T>();
  if (!p) p = new T();
  return *p;
}

template <class T>
void ctl__benchfinish() {
  T*& p = ctl__benchone<T>();
  delete p;
  p = nullptr;
}
