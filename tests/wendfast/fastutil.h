// Shared fixtures of the drawing-engine tests: the engine started with one selected context, and
// images whose rows live in separate blocks with guard bytes on both sides.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "wendfast/wendfast.h"
#include "wendimg/access.h"
#include "wendimg/image.h"

// An image of 8, 24 or 32 bits whose row table points into guarded blocks.
struct tguarded {
  static constexpr int32_t guard = 16;
  static constexpr uint8_t guardbyte = 0xA5;
  tbasicimage* img = nullptr;
  int32_t bits, width, height;
  std::vector<std::vector<uint8_t>> blocks;

  tguarded(int32_t b, int32_t w, int32_t h, uint32_t seed = 0) : bits(b), width(w), height(h) {
    img = img__new(b, w, h);
    const int32_t bpp = b / 8;
    std::mt19937 g(seed);
    blocks.resize(h);
    for (int32_t y = 0; y < h; ++y) {
      blocks[y].assign(size_t(w) * bpp + 2 * guard, guardbyte);
      for (int32_t i = 0; i < w * bpp; ++i) blocks[y][guard + i] = seed ? uint8_t(g()) : 0;
      img->rows8[y] = blocks[y].data() + guard;
    }
  }
  ~tguarded() { obj__freeandnil(img); }
  tguarded(const tguarded&) = delete;
  tguarded& operator=(const tguarded&) = delete;

  uint8_t* px(int32_t x, int32_t y) { return img->rows8[y] + int64_t(x) * (bits / 8); }
  bool guardsok() const {
    for (const auto& b : blocks)
      for (int32_t i = 0; i < guard; ++i)
        if (b[i] != guardbyte || b[b.size() - 1 - i] != guardbyte) return false;
    return true;
  }
  // Pixel bytes of every row, guards excluded.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin() + guard, b.end() - guard);
    return out;
  }
  void fill(uint8_t v) {
    for (auto& b : blocks) std::fill(b.begin() + guard, b.end() - guard, v);
  }
};

// The engine started, one context made and selected.
struct tfastengine : ::testing::Test {
  int32_t ctx = 0;
  void SetUp() override {
    fd__start();
    ctx = fd__newcontext();
    fd__select(ctx);
  }
  void TearDown() override {
    fd__free(ctx);
    fd__stop();
  }
  trovovizacontext& c() { return fd__current(); }
};
