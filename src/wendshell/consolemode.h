// The console mode's character screen and size rules, its redraw, output line writes, title and
// the console control handler; the service pause flag. A GUI build never enters these modes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

constexpr int32_t app__consolelines = 60;
constexpr int32_t app__consolewidth = 300;

// Reads the console size; true when the size state changed (saved with apply).
bool app__consolesize(bool apply);
bool app__consoleon();
bool app__consoleactive();
int32_t app__consolecols();
int32_t app__consolerows();
bool app__consoleinvalidate();
bool app__consoleredrawrequested();
// The display flag the last redraw drew with.
bool app__consolelastdrawn();
void app__consolewindowsize(int32_t& columns, int32_t& rows);
void app__consoleclear();
void app__consoleredraw();
// Screen lines (0..59), each kept at 300 characters.
void app__consolesetline(int32_t line, const std::string& text);
std::string app__consoleline(int32_t line);
// The last saved size state ("flag|rawcols|rawrows|cols|rows").
std::string app__consolesizestate();
bool app__writeln(const std::string& text);
void app__consoletitle(const std::string& text);
BOOL WINAPI app__consolectrlhandler(DWORD event);
void app__setpaused(bool flag);
// Back to the start of a run (blank screen, 100 x 26, nothing saved).
void app__consolereset();
