// What the Win32 utility routines need from the application shell, which sits above this unit.
// The shell fills these at start; until then each has a harmless default.
#pragma once
#include <cstdint>
#include <string>

struct win__apphooks {
  // Asks the whole information chain for a key ("service.name"); default: empty value.
  void (*infochain)(const std::string& key, std::string& value) = nullptr;
  // True in the GUI application mode; default: false (not booted).
  bool (*isgui)() = nullptr;
  // Asks the application to halt; default: nothing.
  void (*halt)() = nullptr;
  // Sets the pause flag the main loop polls; default: nothing.
  void (*setpaused)(bool paused) = nullptr;
  // Sets the application mode (3: Windows service); default: nothing.
  void (*setmode)(int32_t mode) = nullptr;
  // Runs the whole application run on the calling thread; default: nothing.
  void (*run)() = nullptr;
  // Turns every game pad's vibration off; default: nothing.
  void (*padsoff)() = nullptr;
};

// The hooks in force, and a setter that replaces all of them (get, change, set).
win__apphooks win__getapphooks();
void win__setapphooks(const win__apphooks& hooks);
