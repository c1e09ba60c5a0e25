// The layer's message core (user32): one process queue of posted messages (PostMessageA is safe
// from any thread); each message is taken by the pump of its window's thread (thread messages by
// the poster's), normally the main thread. Input translated from SDL events on the main thread,
// WM_PAINT for windows with an update region, and WM_QUIT, in Windows' order. PeekMessageA never
// blocks and holds no lock while a window procedure runs, so procedures may pump re-entrantly.
#pragma once
#include <string>
#include <vector>

#include "platform/win32_api.h"

#define ERROR_NOT_ENOUGH_QUOTA 1816
#define ERROR_NOACCESS 998

// Most posted messages the queue holds; further posts fail with ERROR_NOT_ENOUGH_QUOTA.
constexpr size_t plat__maxposted = 10000;

// Posts a message to every top-level window, message-only windows included (display and settings
// changes reach hidden message windows this way).
void plat__broadcast(UINT msg, WPARAM wParam, LPARAM lParam);
// Asks the pump for a WM_QUIT (after posted messages, input and paints). SDL's quit event (SIGINT,
// SIGTERM) becomes this request.
void plat__requestquit(int exitcode);
// Drops queued messages of a window that is going away.
void plat__purgemessages(HWND hwnd);
// Wakes a WaitMessage (an update region appeared).
void plat__wakepump();
// Sends a message to a window of another thread: the request waits until that thread's pump
// (PeekMessageA or WaitMessage) calls the procedure, as on Windows; 0 when the window goes away.
LRESULT plat__sendacross(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the procedures of messages other threads sent to windows of the calling thread.
void plat__receivesent();
// Keyboard state kept by input translation: TranslateMessage uses Ctrl for control characters.
void plat__setkeydown(int vk, bool down);
bool plat__iskeydown(int vk);
// A value of the X display's resource database ("Xcursor.size"); empty without an X11 display or
// when the desktop set none. Main thread.
std::string plat__xresource(const std::string& name);
// True when the right Alt key is the third-level shift (AltGr) of the X keyboard's current
// layout, as on most European layouts; false on a layout where it is a plain Alt, and without an
// X11 display. Asked of the server each time (layouts change while the program runs). Main thread.
bool plat__rightaltislevel3();

// Translator of SDL events into window messages, installed by the windowing part of the layer
// (real windows and input). It runs on the main thread inside PeekMessageA; `sdlevent` is an
// SDL_Event. Display changes and quit requests are handled by the message core itself.
typedef void (*plat__inputtranslator)(const void* sdlevent, std::vector<MSG>& out);
void plat__setinputtranslator(plat__inputtranslator fn);

namespace user32 {
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessageA(const MSG* lpMsg);
BOOL WaitMessage(void);
// Waits for new input (posted, sent, translated, paint or quit) for at most `dwMilliseconds`:
// WAIT_OBJECT_0 when input came, WAIT_TIMEOUT when the time passed. Only the message wait itself
// is offered: with handles to wait on it fails with ERROR_INVALID_PARAMETER.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
}  // namespace user32
