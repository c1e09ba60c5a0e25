/*
 * Keeps an in-memory text screen for the console and copies it to the real one on request. Callers
 * fill rows with app__consolesetline and flag a change with app__consoleinvalidate;
 * app__consoleredraw then measures the window, runs the paint hook and sends the visible part of
 * each row through app__writeln. These functions share g_con, whose rows must be blank-filled by
 * ensure() before anything reads their length. The title setter and the control handler stand
 * apart from g_con and work on the application's mode and stop flags.
 */
#include "wendshell/consolemode.h"

#include <algorithm>
#include <atomic>

#include "wendroot/txt.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"
#include "wendwin2/console.h"

namespace {

struct consolestate {
  std::string screen[app__consolelines];
  int32_t columns = 100;
  int32_t rows = 26;
  bool lastdrawn = false;
  bool redraw = false;
  std::string sizestate;
  bool ready = false;
};
consolestate g_con;

void ensure() {
  if (g_con.ready) return;
  g_con.ready = true;
  for (auto& line : g_con.screen) line.assign(app__consolewidth, ' ');
}

}  // namespace

void app__consolereset() {
  g_con = consolestate{};
  ensure();
}

bool app__consoleon() { return appconsoleon; }
bool app__consoleactive() { return appconsoleon; }
int32_t app__consolecols() { return g_con.columns; }
int32_t app__consolerows() { return g_con.rows; }

bool app__consoleinvalidate() {
  if (appconsoleon) g_con.redraw = true;
  return appconsoleon;
}

bool app__consoleredrawrequested() { return g_con.redraw; }
bool app__consolelastdrawn() { return g_con.lastdrawn; }

void app__consolewindowsize(int32_t& columns, int32_t& rows) {
  columns = 0;
  rows = 0;
  win__console("windowsize", columns, rows);
}

void app__consoleclear() { win__consolecmd("cls", 0, 0); }

bool app__consolesize(bool apply) {
  ensure();
  try {
    int32_t rawcols = 0, rawrows = 0;
    app__consolewindowsize(rawcols, rawrows);
    // The upper limit is the row length, 300 once ensure() has run; an unfilled row would put it
    // at 0, below the lower limit, which std::clamp does not permit.
    int32_t cols = std::clamp(rawcols, 1, (int32_t)g_con.screen[0].size());
    int32_t rows = std::clamp(rawrows, 1, app__consolelines);
    // A size query left at 0 x 0 clamps to 1 x 1 and then becomes 100 x 26, while 400 x 80 becomes
    // 300 x 60.
    if (cols <= 1) cols = 100;
    if (rows <= 1) rows = 26;
    g_con.columns = cols;
    g_con.rows = rows;
    // The raw size is part of the state, so going from 400 to 420 columns counts as a change
    // although both clamp to 300.
    const std::string state = std::string(appconsoleon ? "1" : "0") + "|" + std::to_string(rawcols) + "|" +
                              std::to_string(rawrows) + "|" + std::to_string(cols) + "|" + std::to_string(rows);
    const bool changed = state != g_con.sizestate;
    if (apply && changed) g_con.sizestate = state;
    return changed;
  } catch (...) {
    return false;
  }
}

std::string app__consolesizestate() { return g_con.sizestate; }

void app__consolesetline(int32_t line, const std::string& text) {
  ensure();
  if (line < 0 || line >= app__consolelines) return;
  // Cutting and then padding keeps each row at exactly 300 characters, which the column limit and
  // the redraw's substr rely on.
  std::string s = text.substr(0, app__consolewidth);
  s.resize(app__consolewidth, ' ');
  g_con.screen[line] = s;
}

std::string app__consoleline(int32_t line) {
  ensure();
  if (line < 0 || line >= app__consolelines) return std::string();
  return g_con.screen[line];
}

void app__consoleredraw() {
  ensure();
  try {
    const bool on = appconsoleon;
    g_con.redraw = false;
    // After the console is switched off one more redraw gets through, because lastdrawn is still
    // true; later ones stop here. While it is on, none is skipped.
    if (!on && on == g_con.lastdrawn) return;
    g_con.lastdrawn = on;
    // Refreshes columns and rows for the paint hook without saving the state, so the second call
    // below can still see the change and clear the screen.
    app__consolesize(false);
    if (auto paint = app__hooks().hookconsolepaint) paint(g_con.columns, g_con.rows);
    if (app__consolesize(true)) app__consoleclear();
    win__consolecmd("setcursorpos", 0, 0);
    if (on)
      for (int32_t i = 0; i < g_con.rows; ++i) app__writeln(g_con.screen[i].substr(0, g_con.columns));
  } catch (...) {
  }
}

bool app__writeln(const std::string& text) {
  try {
    const int32_t mode = appmode;
    if (mode <= app__modebooting || mode == app__modegui) return true;
    const HANDLE h = win__stdout();
    if (h == INVALID_HANDLE_VALUE) return true;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    win____WriteFile(h, line.data(), (DWORD)line.size(), &written, nullptr);
  } catch (...) {
  }
  return true;
}

void app__consoletitle(const std::string& text) {
  try {
    if (appmode == app__modegui) return;
    std::string title = text;
    if (title.empty()) app__info("name", title);
    win____SetConsoleTitleA(title.c_str());
  } catch (...) {
  }
}

// Holds its return back for up to about 20 seconds, checking once a second for the finished state,
// because Windows ends the process once the handler for a close event returns.
BOOL WINAPI app__consolectrlhandler(DWORD) {
  // On a thread of the system's making: only the stop flag is set and the run state read.
  appconsolestop = true;
  for (int32_t round = 0; round < 20; ++round) {
    if (apprunstate.load() == app__statedone) break;
    win____Sleep(1000);
  }
  return TRUE;
}

void app__setpaused(bool flag) { apppaused = flag; }
