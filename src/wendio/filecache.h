// The open-file cache: a fixed table of cached Win32 file handles through which every disk file is
// opened. In the small mode (20 slots, the program's mode) a handle is closed as soon as its use
// ends; in the large mode (200 slots) handles stay open between uses and a periodic sweep closes
// those unused for a minute. Also the unit's start, stop and information routines.
#pragma once
#include <cstdint>
#include <string>

struct tfilecache {
  bool used = false;
  int64_t opentime = 0;
  int64_t deadline = 0;
  int64_t namehash = 0;
  std::string name;
  int32_t usecount = 0;
  int32_t accesscount = 0;
  intptr_t handle = 0;  // the Win32 file handle (pointer-sized); valid when 1 or more
  bool readable = false;
  bool writable = false;
  int32_t slotindex = 0;
};

constexpr int32_t io__maxslots = 200;
constexpr int64_t io__cachelife = 60000;   // ms an unused handle may stay open
constexpr int64_t io__sweepevery = 5000;  // ms between sweeps

// Unit routines.
void io__start();
void io__stop();
bool io__started();
void io__unitinfo(const std::string& key, std::string& value);
void io__appinfo(const std::string& key, std::string& value);

// Cache routines (main thread only).
void io__setcachesize(bool large);
int32_t io__cachesize();
bool io__cachekeepsopen();
int64_t io__cachedeadline();
bool io__cachename(const std::string& name);
bool io__cachefind(const std::string& name, bool needread, bool needwrite, int32_t& index);
int32_t io__cachefreeslot();
tfilecache& io__cacheslot(int32_t index);
void io__cacheslotinit(tfilecache& slot, int32_t index);
bool io__cacheslotused(const tfilecache& slot);
void io__cacheslotclose(tfilecache& slot);
void io__closeall();
void io__closebyname(const std::string& name);
void io__cacherelease(tfilecache& slot);
// Number of slots holding an open handle (for diagnostics and tests).
int32_t io__cacheopencount();

bool io__openread(const std::string& name, tfilecache*& slot, bool& newlyopened, std::string& error);
bool io__openreadnew(const std::string& name, tfilecache*& slot, std::string& error);
bool io__openwrite(const std::string& name, bool replace, bool& created, tfilecache*& slot, std::string& error);
void io__sweepcache();
// Time of the next sweep (0: the next housekeeping pass sweeps).
int64_t io__nextsweep();
// The earliest time a sweep would close a handle (INT64_MAX while none is waiting to be closed).
int64_t io__sweepneed();
