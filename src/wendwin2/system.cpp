/*
 * Holds small process-wide services: the started flag, information lookups, registry reads, the
 * priority class, the timer period and opening files through the shell. Text results are cleared
 * first and again when something throws, so the caller gets a whole value or an empty one.
 * Exceptions from hooks and Win32 wrappers are caught here. The started flag is atomic, while the
 * timer period has a mutex because ending the old period and beginning the next must not mix with
 * another thread's change.
 */
#include "wendwin2/system.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "wendroot/txt.h"
#include "wendwin/wrappers.h"
#include "wendwin2/hooks.h"

namespace {
std::atomic<bool> g_started{false};
std::mutex g_periodlock;
int32_t g_period = 0;  // the timer period in force, 0 when none

// Size of the buffer a registry value is read into.
constexpr DWORD kregbuffer = 2000;
}  // namespace

void win__start() { g_started.store(true); }

void win__stop() {
  // The exchange lets one caller through per start: if two threads stop at once, the second sees
  // false and padsoff runs once.
  if (!g_started.exchange(false)) return;
  try {
    const win__apphooks hooks = win__getapphooks();
    if (hooks.padsoff) hooks.padsoff();
  } catch (...) {
  }
}

bool win__started() { return g_started.load(); }

void win__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    // The prefix is 8 characters long, so "wendwin.ver" leaves "ver"; a key without it gives an
    // empty value.
    if (k.size() < 8 || k.compare(0, 8, "wendwin.") != 0) return;
    const std::string rest = k.substr(8);
    if (rest == "ver")
      value = "4.00.2276";
    else if (rest == "date")
      value = "22nov2026";
    else if (rest == "name")
      value = "Win32";
  } catch (...) {
    value.clear();
  }
}

void win__appinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    const win__apphooks hooks = win__getapphooks();
    if (hooks.infochain) hooks.infochain(key, value);
  } catch (...) {
    value.clear();
  }
}

void win__regread(int32_t root, const std::string& path, bool asint, std::string& text) {
  text.clear();
  try {
    HKEY rootkey = nullptr;
    if (root == 0)
      rootkey = HKEY_CURRENT_USER;
    else if (root == 1)
      rootkey = HKEY_LOCAL_MACHINE;
    else
      return;
    std::string key = path, name;
    // The part after the last backslash is the value name: "Software\App\Lang" opens
    // "Software\App\" and reads "Lang". Without a backslash the whole path is the key and its
    // default value is read.
    const size_t slash = path.rfind('\\');
    if (slash != std::string::npos) {
      key = path.substr(0, slash);
      name = path.substr(slash + 1);
    }
    if (key.empty() || key.back() != '\\') key += '\\';

    HKEY hk = nullptr;
    if (win____RegOpenKeyExA(rootkey, key.c_str(), 0, KEY_READ, &hk) != ERROR_SUCCESS || !hk) return;
    uint8_t buffer[kregbuffer];
    // Zeroed so that a value shorter than four bytes still gives a defined integer: a single byte
    // 05 reads as 5.
    std::memset(buffer, 0, sizeof(buffer));
    DWORD size = kregbuffer;
    const LSTATUS r = win____RegQueryValueExA(hk, name.c_str(), nullptr, nullptr, buffer, &size);
    // Closed before the result is checked, so a failed query does not leak the key.
    win____RegCloseKey(hk);
    // A value larger than the buffer fails with ERROR_MORE_DATA, so the text stays empty instead
    // of being cut.
    if (r != ERROR_SUCCESS) return;
    if (size > kregbuffer) size = kregbuffer;  // never read past the buffer
    if (asint) {
      // The lowest byte comes first: 2C 01 00 00 gives 300.
      const int32_t v = (int32_t)((uint32_t)buffer[0] | ((uint32_t)buffer[1] << 8) | ((uint32_t)buffer[2] << 16) |
                                  ((uint32_t)buffer[3] << 24));
      text = std::to_string(v);
    } else {
      // A registry string may be stored with or without its terminator; the bounded length handles
      // both.
      const size_t n = strnlen(reinterpret_cast<const char*>(buffer), size);
      text.assign(reinterpret_cast<const char*>(buffer), n);
    }
  } catch (...) {
    text.clear();
  }
}

bool win__isrealtime() {
  try {
    return win____GetPriorityClass(win____GetCurrentProcess()) == REALTIME_PRIORITY_CLASS;
  } catch (...) {
    return false;
  }
}

// Turning the flag off sets the normal class, not the class that was in force before.
void win__setrealtime(bool flag) {
  try {
    win____SetPriorityClass(win____GetCurrentProcess(), flag ? REALTIME_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
  } catch (...) {
  }
}

void win__timerperiod(int32_t ms) {
  if (ms < 1) ms = 1;
  if (ms > 1000) ms = 1000;
  std::lock_guard<std::mutex> g(g_periodlock);
  try {
    // Windows expects each begun period to be ended with the same value, so the old one is ended
    // before g_period changes.
    if (g_period > 0) win____timeEndPeriod((UINT)g_period);
    // If the new period cannot begin, this 0 remains and later calls have nothing to end.
    g_period = 0;
    // Remembered only when it began, so no period is ever ended that was not begun.
    if (win____timeBeginPeriod((UINT)ms) == TIMERR_NOERROR) g_period = ms;
  } catch (...) {
  }
}

void win__endtimerperiod() {
  std::lock_guard<std::mutex> g(g_periodlock);
  try {
    if (g_period > 0) win____timeEndPeriod((UINT)g_period);
  } catch (...) {
  }
  // Cleared even when the call above throws, so the same period is not ended twice.
  g_period = 0;
}

int32_t win__timerperiodms() {
  std::lock_guard<std::mutex> g(g_periodlock);
  return g_period;
}

void sys__shellopen(const std::string& file, const std::string& parameters) {
  try {
    // The null verb asks the shell for the file's default action. The result is dropped, so the
    // caller does not learn of a failure.
    win____ShellExecuteA(nullptr, nullptr, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                         SW_SHOWNORMAL);
  } catch (...) {
  }
}
