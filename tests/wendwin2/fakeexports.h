// Replaces some exports of a layer module with test doubles for the lifetime of the object, then
// puts the originals back (an export the layer lacks becomes absent again). The binder is reset on
// both sides so the next call binds afresh.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/registry.h"
#include "wendwin/binder.h"
#include "wendwin/testing.h"

class tw__fakeexports {
 public:
  tw__fakeexports(const char* module, std::vector<std::pair<std::string, void*>> fakes) : module_(module) {
    HMODULE h = LoadLibraryA(module);
    for (auto& [name, fn] : fakes) {
      saved_.emplace_back(name, h ? reinterpret_cast<void*>(GetProcAddress(h, name.c_str())) : nullptr);
      plat__registerexports(module, {plat__export{name.c_str(), fn}});
    }
    rebind();
  }
  ~tw__fakeexports() {
    for (auto& [name, fn] : saved_) plat__registerexports(module_.c_str(), {plat__export{name.c_str(), fn}});
    rebind();
  }
  tw__fakeexports(const tw__fakeexports&) = delete;
  tw__fakeexports& operator=(const tw__fakeexports&) = delete;

  static void rebind() {
    win__testreset();
    win__apistart();
  }

 private:
  std::string module_;
  std::vector<std::pair<std::string, void*>> saved_;
};

// A fake's address with the exact Win32 type of the export it stands for.
#define TW_FAKE(name, fn) std::pair<std::string, void*>{#name, plat__fn<PFN_##name>(&fn)}
