// The drawing engine for a benchmark run: the layer, the image library and the engine started
// once, and a drawing context made and selected for one benchmark and freed after it.
#pragma once
#include <cstdint>

#include "wendfast/wendfast.h"
#include "wendimg/image.h"
#include "wendwin/binder.h"

inline int fd__benchstart() {
  static const int done = (win__apistart(), img__start(), fd__start(), 0);
  return done;
}

struct ctx {
  int32_t h = 0;
  ctx() {
    fd__benchstart();
    h = fd__newcontext();
    fd__select(h);
  }
  ~ctx() { fd__free(h); }
  ctx(const ctx&) = delete;
  ctx& operator=(const ctx&) = delete;
};
