// What the file system needs from units above it (the application shell, the RAM disk, the printer
// list). Those units fill the hooks when they start; until then each has a safe default.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str.h"

struct io__hooks {
  // A storage sub-folder ("backups\2026-12-14") below the program's storage folder, created when
  // missing, with "\" at the end; empty when it cannot be had. The shell's app__storagefolder fits.
  // Default: none (no backups, no settings or temp folder).
  void (*storagefolder)(const std::string& subname, std::string& path) = nullptr;
  // True when at least one printer is listed. Default: false.
  bool (*hasprinters)() = nullptr;
  // The RAM disk on "!:\". Defaults: the disk is off, holds nothing and stores nothing.
  bool (*ramenabled)() = nullptr;
  bool (*ramexists)(const std::string& name) = nullptr;
  // Appends up to `limit` bytes from `pos` (a negative limit: the rest) of a held name to `buffer`,
  // gives the whole size and moves `pos` past what was read; false with `error` when not held.
  bool (*ramread)(const std::string& name, tstrvar buffer, int64_t& pos, int64_t limit, int64_t& size,
                  std::string& error) = nullptr;
  bool (*ramstore)(const std::string& name, tstrvar buffer, std::string& error) = nullptr;
  bool (*ramdelete)(const std::string& name) = nullptr;
  // The RAM disk's volume label.
  std::string (*ramlabel)() = nullptr;
};

io__hooks io__gethooks();
void io__sethooks(const io__hooks& hooks);
