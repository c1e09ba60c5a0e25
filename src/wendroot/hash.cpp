/*
 * Turns a name into a number by weighting each upper-cased byte with the fourth power of its
 * 1-based position, so letter order counts: "Ab" gives 65 x 1 + 66 x 16 = 1121.
 */
#include "wendroot/hash.h"

#include <array>

namespace {

// Position weights i^4, built at compile time so every caller (tests included) sees the full tables.
constexpr std::array<int32_t, 33> hash__w32 = [] {
  std::array<int32_t, 33> w{};
  for (int32_t i = 1; i <= 32; ++i) w[i] = i * i * i * i;
  return w;
}();

constexpr std::array<int64_t, 257> hash__w64 = [] {
  std::array<int64_t, 257> w{};
  for (int64_t i = 1; i <= 256; ++i) w[i] = i * i * i * i;
  return w;
}();

inline uint8_t hash__upper(char c) {
  uint8_t b = static_cast<uint8_t>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
}

}  // namespace

int32_t txt__hash32(const std::string& s) {
  if (s.empty()) return 0;
  const size_t n = s.size() < 32 ? s.size() : 32;
  int32_t sum = 0;
  // The largest sum is 255 x 7,246,096 = 1,847,754,480, which still fits a signed 32-bit integer.
  for (size_t i = 0; i < n; ++i) sum += static_cast<int32_t>(hash__upper(s[i])) * hash__w32[i + 1];
  // A zero sum needs zero bytes throughout the hashed part; 1 keeps it apart from the empty text.
  return sum == 0 ? 1 : sum;
}

int64_t txt__hash64(const std::string& s) {
  if (s.empty()) return 0;
  const size_t n = s.size() < 256 ? s.size() : 256;
  int64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<int64_t>(hash__upper(s[i])) * hash__w64[i + 1];
  return sum == 0 ? 1 : sum;
}
