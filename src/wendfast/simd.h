// What the processor offers beyond the build's own instruction set, asked once: the wide paths
// compiled for AVX2 run only where it is there, the SSE2 ones (part of x86-64) everywhere else.
#pragma once

// Off, the SSE2 paths run even where AVX2 is there (tests check both on one machine).
inline bool fdwidepaths = true;

#if defined(__x86_64__)
inline bool fd__hasavx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has && fdwidepaths;
}
#endif
