// The control fixture with input sent as window messages: each message is queued by the window
// procedure and dispatched by the next heartbeat, as the program receives it. With `withsound` set
// (in the derived fixture's constructor) the sound unit runs as well, on the layer's headless audio.
#pragma once
#include "ctltest.h"
#include "platform/core/testing_user.h"
#include "platform/user32/user32_input.h"
#include "wendsnd/wendsnd.h"

class MsgCtlTest : public CtlTest {
 protected:
  tpoint origin{0, 0};
  bool withsound = false;
  void SetUp() override {
    CtlTest::SetUp();
    plat__testresetinput();
    gui__clienttoscreen(sys, tpoint{0, 0}, origin);
    if (withsound) {
      win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      snd__testreset();
      snd__start();
    }
  }
  void TearDown() override {
    if (withsound) {
      snd__stop();
      snd__testreset();
    }
    plat__testresetinput();
    CtlTest::TearDown();
  }
  // One heartbeat's worth of time, the timers that are due and the messages (paints included).
  void beat(int64_t ms = 10) {
    advance(ms);
    gui__runtimers();
    pump();
  }
  void beatfor(int64_t ms, int64_t step = 10) {
    for (int64_t t = 0; t < ms; t += step) beat(step);
  }
  static LPARAM pt(int32_t x, int32_t y) {
    return (LPARAM)(uint32_t)((uint16_t)x | ((uint32_t)(uint16_t)y << 16));
  }
  // The pointer moves to a window-client point and the message arrives with it; a beat follows.
  void mouse(UINT msg, int32_t x, int32_t y) {
    plat__testsetpointer(origin.x + x, origin.y + y);
    win____SendMessageA(sys->handle, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, pt(x, y));
    beat();
  }
  void clickat(int32_t x, int32_t y) {
    mouse(WM_LBUTTONDOWN, x, y);
    mouse(WM_LBUTTONUP, x, y);
  }
  // A key pressed and let go, then a beat.
  void keypress(WPARAM vk) {
    win____SendMessageA(sys->handle, WM_KEYDOWN, vk, 1);
    win____SendMessageA(sys->handle, WM_KEYUP, vk, (LPARAM)0xC0000001u);
    beat();
  }
  void wheelnotches(int32_t notches) {
    win____SendMessageA(sys->handle, WM_MOUSEWHEEL, (WPARAM)(uint32_t)((uint16_t)(int16_t)(notches * 120) << 16), 0);
    beat();
  }
  // The middle of a control, in window-client pixels.
  static tpoint middle(tbasiccontrol* c) {
    return tpoint{(c->area.left + c->area.right) / 2, (c->area.top + c->area.bottom) / 2};
  }
};
