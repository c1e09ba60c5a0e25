// Failure injection for the process heap and global memory: the next `count` allocations of
// that kind (alloc, or a resize that needs new memory) fail as if memory ran out.
#pragma once

void plat__testfailheap(int count);
void plat__testfailglobal(int count);

// Runs `hook` each time a heap or global block has left the layer's tables and its memory is about
// to be freed (nullptr: off), so a test can make a wait for input fall at that point.
void plat__testonblockfree(void (*hook)());

// Read by the layer's allocators: true (and one failure used up) when this allocation must fail.
bool plat__heapmustfail();
bool plat__globalmustfail();
// Called by the layer between a block leaving its tables and its memory being freed.
void plat__blockfreeing();
