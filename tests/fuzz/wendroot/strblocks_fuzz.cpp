// Byte strings over arbitrary bytes (undo record files and text files come from disk): walking the
// tagged blocks and the lines of any input always advances, always stops, never reads outside the
// data, and the plain and paged strings read the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size);
  tstr8* s = str__newtext(text);
  tstr9* p = str__new9();
  tstr8* block = str__new();
  tstr8* l8 = str__new();
  tstr8* l9 = str__new();
  if (!s || !p || !block || !l8 || !l9) std::abort();
  p->settext(text);
  const int64_t n = static_cast<int64_t>(size);

  // Tagged blocks: each success moves at least 8 bytes on and stays within the data.
  int64_t pos = 0;
  int32_t tag = 0;
  int64_t steps = 0;
  while (s->readblock(pos, tag, block)) {
    if (pos > n || block->len64() > n) std::abort();
    if (++steps > n / 8 + 1) std::abort();
  }
  if (tag != -1) std::abort();

  // Lines: identical from both kinds of string, each call advancing.
  int32_t p8 = 0, p9 = 0;
  steps = 0;
  for (;;) {
    const int32_t before = p8;
    const bool a = str__readline(s, l8, p8);
    const bool b = str__readline(p, l9, p9);
    if (a != b || p8 != p9 || str__text(l8) != str__text(l9)) std::abort();
    if (!a) break;
    if (p8 <= before || p8 > n) std::abort();
    if (++steps > n + 1) std::abort();
  }

  // Copies out with positions taken from the input.
  if (size >= 2) {
    uint8_t buf[64];
    const int64_t at = static_cast<int8_t>(data[0]);
    const int64_t count = data[1] % 80;
    int64_t r8 = at, r9 = at;
    uint8_t buf9[64];
    s->readmem(buf, r8, 64, count);
    p->readmem(buf9, r9, 64, count);
    for (int i = 0; i < 64; ++i)
      if (buf[i] != buf9[i]) std::abort();
    if (s->gettext(at, count) != p->gettext(at, count)) std::abort();
  }

  str__free(s);
  str__free9(p);
  str__free(block);
  str__free(l8);
  str__free(l9);
  return 0;
}
