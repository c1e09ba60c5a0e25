// Noise tables for the textured frames.
#include "wendfast/noise.h"

#include <chrono>
#include <cstring>

uint8_t fd__noisebase[fd__noisesize];
uint8_t fd__noisescaled[fd__noisesize];
uint16_t fd__noiseposition = 0;
int32_t fd__noiselevel = 0;

namespace {

// A small fast generator (xorshift64*), seeded from the clock: the table is texture, not secrecy, and
// 40,000 draws through a general-purpose engine and distribution cost about 3 million instructions of
// every start.
uint64_t& state() {
  static uint64_t s = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) |
                      1;  // never zero
  return s;
}

uint64_t next() {
  uint64_t& s = state();
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return s * 0x2545F4914F6CDD1DULL;
}

// 0..n-1 from 32 random bits (the bias, n in 2^32, is far below anything a texture shows).
uint32_t below(uint32_t bits, uint32_t n) { return static_cast<uint32_t>((uint64_t(bits) * n) >> 32); }

}  // namespace

void fd__noiseinit() {
  std::memset(fd__noisescaled, 0, sizeof(fd__noisescaled));
  fd__noiseposition = 0;
  fd__noiselevel = 0;
  static_assert(fd__noisesize % 2 == 0);
  for (int32_t i = 0; i < fd__noisesize; i += 2) {
    const uint64_t r = next();
    fd__noisebase[i] = static_cast<uint8_t>(below(static_cast<uint32_t>(r), 41));
    fd__noisebase[i + 1] = static_cast<uint8_t>(below(static_cast<uint32_t>(r >> 32), 41));
  }
}

void fd__setsparkle(int32_t level) {
  level = level < 0 ? 0 : level > 20 ? 20 : level;
  if (level == fd__noiselevel) return;
  fd__noiselevel = level;
  for (int32_t i = 0; i < fd__noisesize; ++i)
    fd__noisescaled[i] = static_cast<uint8_t>(level == 0 ? 0 : fd__noisebase[i] * level / 20);
}

void fd__noiserewind() { fd__noiseposition = 0; }

int32_t fd__noiserandompos() {
  return static_cast<int32_t>(below(static_cast<uint32_t>(next() >> 32), fd__noisesize));
}
