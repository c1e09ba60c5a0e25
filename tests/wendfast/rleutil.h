// Run-length streams for the drawing-engine tests: headers and images loaded from literal runs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wendfast/rle.h"
#include "wendroot/str.h"

inline std::string rle__le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 255));
  return s;
}

// A stream header: the magic, the header size (21 after the five-letter magic of RLE32, else 20),
// width, height and extra.
inline std::string rle__header(const std::string& magic, int32_t w, int32_t h, int32_t extra) {
  return magic + rle__le32(magic.size() == 5 ? 21 : 20) + rle__le32(w) + rle__le32(h) + rle__le32(extra);
}

// A run-length image of class T loaded from a w x h header and the run bytes.
template <class T>
T* rle__loaded(int32_t w, int32_t h, const std::vector<int>& runs) {
  T* r = obj__make<T>();
  std::string s = r->magic() + rle__le32(r->headersize()) + rle__le32(w) + rle__le32(h) + rle__le32(0);
  for (int b : runs) s.push_back(char(b));
  tstr8* data = str__newtext(s);
  EXPECT_TRUE(r->load(data));
  obj__freeandnil(data);
  return r;
}
