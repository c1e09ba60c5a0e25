// Read access to the bytes of a caller's byte-string variable for the document readers: the
// variable is held for the reader's lifetime (a temporary is freed at the end); a plain byte string
// is read in place, a paged one through a contiguous copy.
#pragma once
#include <cstdint>

#include "wendroot/str.h"

class tdocbytes {
 public:
  explicit tdocbytes(tstrvar v) : v_(v), held_(str__hold(v)) {
    if (!held_) return;
    tstr8* s8 = nullptr;
    tstr9* s9 = nullptr;
    str__resolve(v, s8, s9);
    if (s8) {
      p = s8->pbytes();
      n = s8->len64();
    } else if (s9) {
      copy_ = str__new();
      if (copy_ && copy_->addstr(v)) {
        p = copy_->pbytes();
        n = copy_->len64();
      } else {
        held_ = false;
        str__release(v_);
      }
    }
    if (!p) n = 0;
  }
  ~tdocbytes() {
    obj__freeandnil(copy_);
    if (held_) str__release(v_);
  }
  tdocbytes(const tdocbytes&) = delete;
  tdocbytes& operator=(const tdocbytes&) = delete;

  bool ok() const { return held_; }
  // The byte at a 0-based position; 0 outside the content.
  uint8_t at(int64_t i) const { return i >= 0 && i < n ? p[i] : 0; }

  const uint8_t* p = nullptr;
  int64_t n = 0;

 private:
  tstrvar v_;
  bool held_ = false;
  tstr8* copy_ = nullptr;
};
