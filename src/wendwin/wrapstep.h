// How a wrapper is built: its binder step (by the kind of its result), the call through the exact
// function type when the function is available, the closing step, and the result or the default.
// Used by the wrapper files of this unit only.
#pragma once
#include <type_traits>

#include "platform/win32_api.h"
#include "wendwin/binder.h"

// The default each binder step hands out, by kind.
using win__default_bool = BOOL;
using win__default_word = WORD;
using win__default_int = int32_t;
using win__default_uint = uint32_t;
using win__default_ptr = void*;
using win__default_handle = intptr_t;

// A step's default as the function's own result type (handles and pointers from integers).
template <class R, class D>
inline R win__asresult(D d) {
  if constexpr (std::is_pointer_v<R>) {
    if constexpr (std::is_pointer_v<D>)
      return static_cast<R>(d);
    else
      return reinterpret_cast<R>(static_cast<intptr_t>(d));
  } else {
    return static_cast<R>(d);
  }
}

// Holds a reference on an interface parameter for the duration of a call.
struct win__holdref {
  IUnknown* p;
  explicit win__holdref(IUnknown* q) : p(q) {
    if (p) p->AddRef();
  }
  ~win__holdref() {
    if (p) p->Release();
  }
  win__holdref(const win__holdref&) = delete;
  win__holdref& operator=(const win__holdref&) = delete;
};

// A wrapper with a result; `pre` runs before the binder step. The declaration in the wrapper
// header must have exactly the type PFN_<name>, which the static_assert proves. A wrapper never
// lets an exception out: a throwing call answers the default. A function that cannot be bound
// answers `missing` and leaves ERROR_PROC_NOT_FOUND as the last error.
#define WIN_WRAPXM(kind, no, R, name, params, args, pre, missing)                            \
  R win____##name params {                                                                   \
    static_assert(std::is_same_v<decltype(win____##name), PFN_##name>, "signature of " #name); \
    pre win__default_##kind def{};                                                           \
    void* fn = nullptr;                                                                      \
    R r;                                                                                     \
    try {                                                                                    \
      if (win__bind##kind(def, no, fn)) {                                                    \
        r = reinterpret_cast<PFN_##name*>(fn) args;                                          \
      } else {                                                                               \
        r = missing;                                                                         \
        win__missingcall();                                                                  \
      }                                                                                      \
    } catch (...) {                                                                          \
      r = win__asresult<R>(def);                                                             \
    }                                                                                        \
    win__calldone();                                                                         \
    return r;                                                                                \
  }

// The table's default is the answer of a function that cannot be bound.
#define WIN_WRAPX(kind, no, R, name, params, args, pre) \
  WIN_WRAPXM(kind, no, R, name, params, args, pre, win__asresult<R>(def))
#define WIN_WRAP(kind, no, R, name, params, args) WIN_WRAPX(kind, no, R, name, params, args, )
// For functions whose table default would read as success (an error code of 0, a wait that
// ended, a valid attribute set): the failure of the function's own kind instead.
#define WIN_WRAPF(kind, no, R, name, params, args, failure) \
  WIN_WRAPXM(kind, no, R, name, params, args, , static_cast<R>(failure))
#define WIN_WRAPXF(kind, no, R, name, params, args, pre, failure) \
  WIN_WRAPXM(kind, no, R, name, params, args, pre, static_cast<R>(failure))

// A wrapper of a function without a result.
#define WIN_WRAPPROC(no, name, params, args)                                                 \
  void win____##name params {                                                                \
    static_assert(std::is_same_v<decltype(win____##name), PFN_##name>, "signature of " #name); \
    void* fn = nullptr;                                                                      \
    try {                                                                                    \
      if (win__bindproc(no, fn))                                                             \
        reinterpret_cast<PFN_##name*>(fn) args;                                              \
      else                                                                                   \
        win__missingcall();                                                                  \
    } catch (...) {                                                                          \
    }                                                                                        \
    win__calldone();                                                                         \
  }
