// The layer's handle table: every handle handed out (file, find, event, mutex, thread, timer,
// window, DC, GDI object, module, global memory) is a small positive integer below 2^31, never
// reused within a run. Objects are shared, so a waiter keeps its object alive while another
// thread closes the handle.
#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>
#include "platform/win32_base.h"

struct plat__object {
  virtual ~plat__object() = default;
};

// Enters an object; answers its new handle value (never 0, never reused).
uintptr_t plat__handleadd(std::shared_ptr<plat__object> obj);
// The object behind a handle value, or null.
std::shared_ptr<plat__object> plat__handleget(uintptr_t value);
// Removes a handle; false when it was not in the table.
bool plat__handleremove(uintptr_t value);
// Number of live handles (diagnostics and tests).
size_t plat__handlecount();

template <class T>
inline std::shared_ptr<T> plat__handleas(const void* h) {
  std::shared_ptr<plat__object> p = plat__handleget(reinterpret_cast<uintptr_t>(h));
  if (!p) return nullptr;
  // The object is most often exactly the type asked for: that needs no walk of the class tree.
  if (typeid(*p) == typeid(T)) return std::static_pointer_cast<T>(std::move(p));
  return std::dynamic_pointer_cast<T>(std::move(p));
}
template <class H>
inline H plat__tohandle(uintptr_t value) {
  return reinterpret_cast<H>(value);
}
inline uintptr_t plat__handlevalue(const void* h) { return reinterpret_cast<uintptr_t>(h); }
