// Pool of reusable small byte buffers.
#include "wendroot/fdbuffers.h"

#include <unordered_map>
#include <vector>

#include "wendroot/str.h"

namespace {

constexpr int64_t kroom = 512;

struct pool {
  std::vector<tstr8*> bufs;  // slot buffers, made on first use
  std::vector<bool> used;
  std::unordered_map<const tstr8*, int32_t> slotof;
  int32_t inuse = 0;
  int32_t hint = 0;  // where the next search for a free slot starts
  pool() : bufs(fd__bufferpoolsize, nullptr), used(fd__bufferpoolsize, false) {}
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
  if (s.inuse < fd__bufferpoolsize) {
    for (int32_t k = 0; k < fd__bufferpoolsize; ++k) {
      const int32_t i = (s.hint + k) % fd__bufferpoolsize;
      if (s.used[i]) continue;
      if (!s.bufs[i]) {
        s.bufs[i] = str__new();
        if (!s.bufs[i]) break;
        makeroom(s.bufs[i]);
        s.slotof[s.bufs[i]] = i;
      }
      s.used[i] = true;
      ++s.inuse;
      s.hint = (i + 1) % fd__bufferpoolsize;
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
  if (s.used[i]) {
    makeroom(buf);
    s.used[i] = false;
    --s.inuse;
  }
  buf = nullptr;
}

int32_t fd__buffersinuse() { return p().inuse; }
