// The file-list table reader over arbitrary bytes taken as a table: every read stays inside the
// buffer, a row never holds more bytes than the buffer, and a table sorted again or finished reads
// back with no more rows than its counters promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "wendio/filelist.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);

// Reads every row; gives how many could be read.
int32_t readall(tstr8*& t) {
  int32_t c0, c1, c2, n;
  io__filelistinfo(t, c0, c1, c2, n);
  fuzz__check(c0 >= 0 && c1 >= 0 && c2 >= 0 && n >= 0);
  int32_t good = 0;
  const int32_t tries = n < 5000 ? n + 1 : 5000;
  for (int32_t i = 0; i < tries; ++i) {
    int32_t kind, value, y, mo, d, h, mi, s;
    int64_t size;
    std::string name, text;
    if (!io__filelistgetx(t, i, kind, value, size, y, mo, d, h, mi, s, name, text)) {
      fuzz__check(name.empty() && text.empty() && kind == 0 && size == 0);
      continue;
    }
    fuzz__check(i < n);
    fuzz__check(kind >= 0 && kind <= 5);
    fuzz__check(static_cast<int64_t>(name.size() + text.size()) + 29 <= t->len64());
    fuzz__check(y >= 0 && y <= 50000 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h <= 23 && mi <= 59 && s <= 59);
    ++good;
  }
  return good;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536 || size < 1) return 0;
  const int32_t code = data[0] % 12 - 1;  // -1..10: out-of-range codes included
  tstr8* t = str__new();
  t->addbuf(data + 1, static_cast<int64_t>(size - 1));
  readall(t);
  if (io__filelistresort(t, code)) {
    fuzz__check(t->getint(20) + 4LL * readall(t) <= t->len64());
  }
  tstr8* u = str__new();
  u->addbuf(data + 1, static_cast<int64_t>(size - 1));
  if (io__filelistend(u, code)) readall(u);
  // Adding to whatever is there never breaks reading it after "end".
  if (io__filelistadd(u, data[0], 1, -1, 2024, 1, 1, 0, 0, 0, "x", "y")) {
    io__filelistend(u, code);
    readall(u);
  }
  str__free(t);
  str__free(u);
  return 0;
}
