// A byte-string variable's whole content as one text, for the format readers and writers that
// work on a complete file at once.
//
// Plain routines: they neither hold nor release the variable. The public routine that calls them
// holds it for its whole run, so a temporary argument is freed once, when that routine releases it.
#pragma once
#include <cstdint>
#include <string>
#include "wendroot/str8.h"

// Every byte of the string the variable holds; empty when it holds none.
inline std::string img__bytesof(tstrvar data) {
  tstrbase* s = data.str();
  if (!s) return std::string();
  return s->gettext(0, s->len64());
}

// Replaces the content with the given bytes. False when the variable holds no byte string or the
// string cannot grow; the string is then left empty.
inline bool img__setbytes(tstrvar data, const std::string& bytes) {
  tstrbase* s = data.str();
  if (!s) return false;
  s->clear();
  if (bytes.empty()) return true;
  if (!s->addbuf(bytes.data(), static_cast<int64_t>(bytes.size()))) {
    s->clear();
    return false;
  }
  return true;
}
