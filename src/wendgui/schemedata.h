// The shape of one registration of the built-in colour schemes (schemedata.inc): the name it registers
// under, its 84-byte colour block, its brightness percentage and whether it registers as a pair (the
// same name and block at brightness 0 and then +30).
#pragma once
#include <cstdint>

struct tschemesource {
  const char* name;
  const uint8_t* block;
  int32_t brightness;
  bool pair;
};
