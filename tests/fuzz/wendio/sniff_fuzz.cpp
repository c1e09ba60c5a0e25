// The content sniffer over arbitrary bytes at several offsets: no read outside the data, the same
// code for plain and paged strings, and a code reported exactly when one is found.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wendio/sniff.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  tstr8* s8 = str__new();
  if (!s8->setlen(static_cast<int64_t>(size))) std::abort();
  if (size > 0) std::memcpy(s8->data, data, size);
  tstr9* s9 = str__new9();
  s9->settext(std::string(reinterpret_cast<const char*>(data), size));
  for (int64_t start : {int64_t{0}, int64_t{1}, int64_t{6}, int64_t{22}, static_cast<int64_t>(size)}) {
    std::string a, b;
    const bool fa = io__sniffx(s8, start, a);
    const bool fb = io__sniffx(s9, start, b);
    if (fa != fb || a != b || fa != !a.empty()) std::abort();
  }
  std::string m;
  if (io__sniffmarkup(s8, m) != !m.empty()) std::abort();
  if (!m.empty() && m != "htm" && m != "xml") std::abort();
  str__free(s8);
  str__free9(s9);
  return 0;
}
