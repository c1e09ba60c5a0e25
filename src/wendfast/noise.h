// Noise textures: one table of 40,000 random bytes (0..40), the same table scaled by the "sparkle"
// level (0..20), and the running position the textured frames read from.
#pragma once
#include <cstdint>

inline constexpr int32_t fd__noisesize = 40000;

extern uint8_t fd__noisebase[fd__noisesize];
extern uint8_t fd__noisescaled[fd__noisesize];
extern uint16_t fd__noiseposition;  // 0..39,999
extern int32_t fd__noiselevel;       // 0..20

// Clears both tables, the position and the level, then fills the base table from the process's
// random generator. The scaled table stays zero until fd__setsparkle.
void fd__noiseinit();
// Rebuilds the scaled table when the level (clamped to 0..20) changes.
void fd__setsparkle(int32_t level);
void fd__noiserewind();
// A random start position in 0..39,999.
int32_t fd__noiserandompos();
