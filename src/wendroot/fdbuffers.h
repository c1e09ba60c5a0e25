// Pool of reusable small byte buffers shared by the root code and the drawing engine: 10,000 slots,
// each buffer kept with room for 512 bytes.
#pragma once
#include <cstdint>
#include "wendroot/str8.h"

// An empty buffer from the pool (the first free slot in index order; usage counter 38 counts the
// pool buffers in use); when every slot is in use, a new unpooled buffer with room for 512
// bytes. Nil only when memory runs out. Give it back with fd__freebuffer.
tstr8* fd__newbuffer();
// A pool buffer is emptied (its 512 bytes of room kept) and its slot freed; any other buffer is
// freed. The variable becomes nil; a nil variable is left alone.
void fd__freebuffer(tstr8*& buf);
// Pool slots in use (for diagnostics and tests).
int32_t fd__buffersinuse();
constexpr int32_t fd__bufferpoolsize = 10000;
