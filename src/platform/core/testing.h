// Test seams of the layer. Tests only: the product never calls these.
#pragma once
#include <functional>
#include <string>
#include "platform/win32_base.h"
#include "platform/core/testing_clock.h"
#include "platform/core/testing_memory.h"
#include "platform/core/testing_gdi.h"
#include "platform/core/testing_files.h"
#include "platform/core/testing_user.h"

// Hide a whole module (LoadLibraryA answers 0) or one export (GetProcAddress answers nil).
void plat__testhidemodule(const char* module, bool hide);
void plat__testhideexport(const char* module, const char* name, bool hide);
bool plat__testhasexport(const char* module, const char* name);

// Message boxes: while a sink is set, MessageBoxA records the box and answers `answer`.
struct plat__msgbox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
void plat__testmsgboxsink(std::function<int(const plat__msgbox&)> sink);  // empty function: off
