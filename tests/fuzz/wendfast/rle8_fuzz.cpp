// RLE8 loader over arbitrary bytes; the properties are listed in rlefuzz.h.
#include "fuzz/wendfast/rlefuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz__rle<tbasicrle8>(data, size);
  return 0;
}
