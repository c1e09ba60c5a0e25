// Op 109: copy or blend the source area onto the destination area.
#include "wendfast/copy.h"

namespace {

// Byte blend of op 109: one shift after the sum.
inline uint8_t mix(uint32_t d, uint32_t s, uint32_t o) { return static_cast<uint8_t>((d * (255 - o) + s * o) >> 8); }

struct tfastdrawrules {
  static constexpr tfastcodes same{500, {524, 0, 0, 532}, 597, 598};
  static constexpr tfastcodes offset{600, {624, 625, 633, 632}, 698, 698};
  static constexpr tfastcodes inside{700, {724, 725, 732, 733}, 797, 798};
  static constexpr tfastcodes clipped{800, {824, 825, 832, 833}, 0, 0};
  static constexpr tfastcodes blendclipped{900, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes masked{1000, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes scaled{14000, {14001, 14002, 0, 0}, 0, 0};
  static constexpr tfastcodes blendscaled{14100, {14101, 14102, 0, 0}, 0, 0};

  template <int D, int S>
  static constexpr bool rawcopy() {
    return D == S;
  }
  template <int D, int S>
  static void copy(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    if constexpr (D == 32) d[3] = S == 32 ? s[3] : 255;
  }
  template <int D, int S>
  static void copyscaled(uint8_t* d, const uint8_t* s) {
    copy<D, S>(d, s);
  }
  template <int D, int S>
  static void blend(uint8_t* d, const uint8_t* s, uint32_t o) {
    d[0] = mix(d[0], s[0], o);
    d[1] = mix(d[1], s[1], o);
    d[2] = mix(d[2], s[2], o);
    if constexpr (D == 32) d[3] = mix(d[3], S == 32 ? s[3] : 255, o);
  }
};

}  // namespace

void fd__opdraw() { fdwalk::route<tfastdrawrules>(fd__current()); }
