// Pool of reusable small byte buffers.
#include "wendroot/fdbuffers.h"

#include <unordered_map>
#include <vector>

#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {

constexpr int64_t kroom = 512;
constexpr int32_t track__poolbuffers = 38;  // pool buffers in use
constexpr int32_t kwords = (fd__bufferpoolsize + 63) / 64;

struct pool {
  std::vector<tstr8*> bufs;  // slot buffers, made on first use
  std::vector<uint64_t> used;  // one bit per slot; bits past the last slot stay set
  std::unordered_map<const tstr8*, int32_t> slotof;
  int32_t inuse = 0;
  pool() : bufs(fd__bufferpoolsize, nullptr), used(kwords, 0) {
    for (int32_t i = fd__bufferpoolsize; i < kwords * 64; ++i) used[i / 64] |= uint64_t(1) << (i % 64);
  }
  bool isused(int32_t i) const { return (used[i / 64] >> (i % 64)) & 1; }
  void mark(int32_t i, bool on) {
    if (on)
      used[i / 64] |= uint64_t(1) << (i % 64);
    else
      used[i / 64] &= ~(uint64_t(1) << (i % 64));
  }
  // The first free slot in index order, -1 when none.
  int32_t firstfree() const {
    for (int32_t w = 0; w < kwords; ++w)
      if (~used[w]) return w * 64 + __builtin_ctzll(~used[w]);
    return -1;
  }
};

// Lives for the whole process: its buffers stay reachable and are never freed during static
// destruction, when the memory layer may already be gone.
pool& p() {
  static pool* s = new pool;
  return *s;
}

// Length 0 with exactly 512 bytes of room.
void makeroom(tstr8* b) {
  b->setslack(0);
  if (b->capacity64() != kroom) b->resize(false, kroom);
  b->setslack(kroom);
  b->clear();  // within twice the slack: the block is kept
  b->setslack(0);
  b->temporary = false;
  b->lockcount = 0;
  b->pos = 0;
}

}  // namespace

tstr8* fd__newbuffer() {
  pool& s = p();
  const int32_t i = s.firstfree();
  if (i >= 0) {
    if (!s.bufs[i]) {
      s.bufs[i] = str__new();
      if (s.bufs[i]) {
        makeroom(s.bufs[i]);
        s.slotof[s.bufs[i]] = i;
      }
    }
    if (s.bufs[i]) {
      s.mark(i, true);
      ++s.inuse;
      track__add(track__poolbuffers, 1);
      return s.bufs[i];
    }
  }
  tstr8* b = str__new();
  if (b) makeroom(b);
  return b;
}

void fd__freebuffer(tstr8*& buf) {
  if (!buf) return;
  pool& s = p();
  const auto it = s.slotof.find(buf);
  if (it == s.slotof.end()) {
    obj__freeandnil(buf);
    return;
  }
  const int32_t i = it->second;
  if (s.isused(i)) {
    makeroom(buf);
    s.mark(i, false);
    --s.inuse;
    track__add(track__poolbuffers, -1);
  }
  buf = nullptr;
}

int32_t fd__buffersinuse() { return p().inuse; }
