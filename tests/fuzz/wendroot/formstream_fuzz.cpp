// The property-stream reader over arbitrary bytes: a walk must end (every successful call consumes
// bytes, the position never moves back or past the end) and values stay within the data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendroot/formstream.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  // With and without a valid signature in front, plain and paged.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& in : {raw, "TPF0" + raw}) {
    for (bool paged : {false, true}) {
      tstr8* s8 = paged ? nullptr : str__newtext(in);
      tstr9* s9 = nullptr;
      if (paged) {
        s9 = str__new9();
        s9->settext(in);
      }
      tstr8* bytes = str__new();
      int32_t pos = 0;
      const int64_t len = static_cast<int64_t>(in.size());
      for (int64_t calls = 0;; ++calls) {
        if (calls > len + 2) std::abort();  // the walk must end
        std::string name;
        int32_t v = 0;
        bool isnum = false;
        const int32_t before = pos;
        const bool ok = paged ? str__readformentry(s9, pos, name, bytes, v, isnum)
                              : str__readformentry(s8, pos, name, bytes, v, isnum);
        if (pos < before) std::abort();
        if (!ok) break;
        // A number cut short by the end reads its missing bytes as 0: pos may pass the end by those.
        if (pos <= before || pos > len + 4) std::abort();
        if (str__len(bytes) > len || static_cast<int64_t>(name.size()) > len) std::abort();
        if (isnum && str__len(bytes) != 0 && before > 0) std::abort();
      }
      str__free(s8);
      str__free9(s9);
      str__free(bytes);
    }
  }
  return 0;
}
