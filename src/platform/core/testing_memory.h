// Failure injection for the process heap and global memory: the next `count` allocations of
// that kind (alloc, or a resize that needs new memory) fail as if memory ran out.
#pragma once

void plat__testfailheap(int count);
void plat__testfailglobal(int count);

// Read by the layer's allocators: true (and one failure used up) when this allocation must fail.
bool plat__heapmustfail();
bool plat__globalmustfail();
