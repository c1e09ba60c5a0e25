// Noise tables for the textured frames.
#include "wendfast/noise.h"

#include <chrono>
#include <cstring>
#include <random>

uint8_t fd__noisebase[fd__noisesize];
uint8_t fd__noisescaled[fd__noisesize];
uint16_t fd__noiseposition = 0;
int32_t fd__noiselevel = 0;

namespace {

std::mt19937& generator() {
  static std::mt19937 g(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return g;
}

}  // namespace

void fd__noiseinit() {
  std::memset(fd__noisebase, 0, sizeof(fd__noisebase));
  std::memset(fd__noisescaled, 0, sizeof(fd__noisescaled));
  fd__noiseposition = 0;
  fd__noiselevel = 0;
  std::uniform_int_distribution<int> d(0, 40);
  for (uint8_t& b : fd__noisebase) b = static_cast<uint8_t>(d(generator()));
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
  std::uniform_int_distribution<int32_t> d(0, fd__noisesize - 1);
  return d(generator());
}
