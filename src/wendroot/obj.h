// Counted base object of the framework, the one way to free objects, and method-pointer events.
//
// Objects are built in two phases: `new T()` runs a trivial C++ constructor, then the create routine
// of the class (e.g. `tobjectex::create()`, `tstr8::create(len)`) runs with virtual dispatch fully in
// place, so that "is my class exactly X" tests and overridden operations behave. Freeing runs the
// virtual `destroy()` chain and then deletes: always through `obj__freeandnil`.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

class tstrbase;

class tobjectex {
 public:
  // Self-reference slot: `obj__selfref` stores the object here and hands out the slot's address,
  // so an object that no variable holds can be passed where a caller's variable is expected.
  tobjectex* selfref = nullptr;

  tobjectex() = default;
  tobjectex(const tobjectex&) = delete;
  tobjectex& operator=(const tobjectex&) = delete;
  virtual ~tobjectex() = default;

  // Exact class name; every counted class overrides it (usage counters count by exact class).
  virtual const char* classname() const { return "tobjectex"; }
  bool classis(const char* name) const { return std::strcmp(classname(), name) == 0; }

  // Second construction phase: clears the self-reference slot, counts kind 37 when the class is
  // exactly tobjectex, and calls the constructor hook.
  void create();
  // Destruction chain run before delete; overrides free their own resources, then call the parent's.
  virtual void destroy();
  // Asked when the object is freed, before the destruction chain: an object that a call still
  // running uses answers true after taking itself out of use, and frees itself once that call ends.
  virtual bool deferfree() { return false; }

  // Block lookup used by `mem__blockof` (paged and plain containers override it): the memory block
  // that holds `index`, the index of its first element and its last valid element.
  virtual bool memblockof(int64_t index, void*& block, int64_t& first, int64_t& last);

  // The byte string this object is, nil for any other object (a cheap class test for the
  // byte-string routines, which run per byte in places).
  virtual tstrbase* asbytestring() { return nullptr; }
};

// Makes a counted object in both phases; nil when construction fails. Extra arguments go to the
// class's create routine.
template <class T, class... A>
T* obj__make(A&&... args) {
  T* o = nullptr;
  try {
    o = new T();
    o->create(std::forward<A>(args)...);
    return o;
  } catch (...) {
    if (o) {
      try {
        o->destroy();
      } catch (...) {
      }
      delete o;
    }
    return nullptr;
  }
}

// Frees an object (destroy chain, then delete). Not for direct use: see obj__freeandnil.
bool obj__freeobject(tobjectex* o);

// Frees the object the variable refers to and sets the variable to nil. Nil does nothing. When the
// variable is the object's own self-reference slot, nil is not written into the freed memory. A
// failure while freeing leaves the variable as it was. Always true.
template <class T>
bool obj__freeandnil(T*& var) {
  static_assert(std::is_base_of_v<tobjectex, T>, "obj__freeandnil frees counted objects");
  T* o = var;
  if (!o) return true;
  const bool isslot = static_cast<const void*>(&var) == static_cast<const void*>(&static_cast<tobjectex*>(o)->selfref);
  if (!obj__freeobject(o)) return true;
  if (!isslot) var = nullptr;
  return true;
}

// Stores the object in its own self-reference slot and returns that slot, so a freshly returned
// object (typically a temporary byte string) can be passed where a variable is expected. For nil
// it returns a slot that holds nil.
tobjectex*& obj__selfref(tobjectex* o);

// Constructor hook: every framework constructor calls it with the new object. Empty by default; a
// later unit may install a handler.
extern void (*obj__createdhook)(tobjectex* o);
void obj__created(tobjectex* o);

// ---------------------------------------------------------------------------------------------
// Method-pointer events: one delegate type for every event of the code (onclick, ontimer, ...).
// A delegate is an (object, method) pair; it is "unset" when empty, calling an unset delegate does
// nothing and gives the result type's default, and two delegates are equal when they name the same
// method of the same object.
template <class Sig>
class tdelegate;

template <class R, class... A>
class tdelegate<R(A...)> {
 public:
  using stub_t = R (*)(void*, A...);

  void* data = nullptr;   // the object
  stub_t code = nullptr;  // calls the method on the object; nil when unset

  tdelegate() = default;
  tdelegate(std::nullptr_t) {}

  // tdelegate<void(tobjectex*)>::bind<&tmyclass::onclick>(this)
  template <auto M, class C>
  static tdelegate bind(C* obj) {
    tdelegate d;
    if (obj) {
      d.data = static_cast<void*>(obj);
      d.code = &methodstub<M, C>;
    }
    return d;
  }
  // A plain function taking the data pointer first: F(void* data, A...).
  template <auto F>
  static tdelegate bindfn(void* data = nullptr) {
    tdelegate d;
    d.data = data;
    d.code = &fnstub<F>;
    return d;
  }

  bool assigned() const { return code != nullptr; }
  explicit operator bool() const { return assigned(); }
  void clear() {
    data = nullptr;
    code = nullptr;
  }

  R operator()(A... args) const {
    if (!code) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R();
    }
    return code(data, std::forward<A>(args)...);
  }

  friend bool operator==(const tdelegate& a, const tdelegate& b) { return a.code == b.code && a.data == b.data; }
  friend bool operator!=(const tdelegate& a, const tdelegate& b) { return !(a == b); }

 private:
  template <auto M, class C>
  static R methodstub(void* d, A... args) {
    return (static_cast<C*>(d)->*M)(std::forward<A>(args)...);
  }
  template <auto F>
  static R fnstub(void* d, A... args) {
    return F(d, std::forward<A>(args)...);
  }
};

// The notify event: called with the sender.
using tnotifyevent = tdelegate<void(tobjectex*)>;

// Calls the event with the sender when it is set; true when called. A failure inside the handler
// is swallowed and gives false.
bool obj__callnotify(tobjectex* sender, const tnotifyevent& ev);
