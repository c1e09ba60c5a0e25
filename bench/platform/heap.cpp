// Small-block allocation through the layer's process heap (which records each block's exact
// size in a locked table) against plain malloc and free of the same sizes. The ratio is the
// bookkeeping's cost on the byte strings' hot path.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/kernel32/kernel32_memory.h"

namespace {

constexpr int batch = 64;

void heap_layer(benchmark::State& st) {
  HANDLE h = kernel32::GetProcessHeap();
  void* blocks[batch];
  for (auto _ : st) {
    for (int i = 0; i < batch; ++i) blocks[i] = kernel32::HeapAlloc(h, 0, 16 + i * 8);
    for (int i = 0; i < batch; ++i) blocks[i] = kernel32::HeapReAlloc(h, 0, blocks[i], 600 + i * 8);
    for (int i = 0; i < batch; ++i) kernel32::HeapFree(h, 0, blocks[i]);
    benchmark::DoNotOptimize(blocks);
  }
  st.SetItemsProcessed(st.iterations() * batch);
}

void heap_malloc(benchmark::State& st) {
  void* blocks[batch];
  for (auto _ : st) {
    for (int i = 0; i < batch; ++i) blocks[i] = std::malloc(16 + i * 8);
    for (int i = 0; i < batch; ++i) blocks[i] = std::realloc(blocks[i], 600 + i * 8);
    for (int i = 0; i < batch; ++i) std::free(blocks[i]);
    benchmark::DoNotOptimize(blocks);
  }
  st.SetItemsProcessed(st.iterations() * batch);
}

}  // namespace

BENCHMARK(heap_layer);
BENCHMARK(heap_malloc);
