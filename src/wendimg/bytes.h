// A byte-string variable's whole content as one text, for the format readers and writers that
// work on a complete file at once.
//
// Plain routines: they neither hold nor release the variable. The public routine that calls them
// holds it for its whole run, so a temporary argument is freed once, when that routine releases it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include "wendroot/str.h"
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

// The frame of a public reader or writer: the error text starts as "Task failed", the variable is
// held for the whole run and released at the end, and no exception leaves. The body's own error
// text stays when it is one of the kept texts; any other failure reads "Task failed". A failing
// writer leaves the variable empty.
template <class tbody>
bool img__heldrun(tstrvar data, std::string& error, bool writer, std::initializer_list<const char*> kept,
                  tbody&& body) {
  error = "Task failed";
  bool ok = false;
  str__hold(data);
  try {
    ok = body();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    bool keep = false;
    for (const char* k : kept) keep = keep || error == k;
    if (!keep) error = "Task failed";
    if (writer) {
      tstrbase* s = data.str();
      if (s) s->clear();
    }
  }
  str__release(data);
  return ok;
}
