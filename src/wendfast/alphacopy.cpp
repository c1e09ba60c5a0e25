// Op 110: the walks and routing of op 109 with the alpha pixel rules.
//
// Full opacity, same size: a 32-bit source pixel lands as (d x (255 - a) + s x a) / 256, transparent
// pixels included (they darken d by one level). Scaled at full opacity, and every blend, skip a = 0;
// the blends weigh by m = (o x a) / 256. A 24-bit source is copied at full opacity and blended by
// the opacity otherwise. Only the three colour bytes are written.
#include "wendfast/alphacopy.h"

#include "wendfast/copy.h"

namespace {

struct talpharules {
  static constexpr tfastcodes same{9500, {9524, 0, 0, 9532}, 9597, 9598};
  static constexpr tfastcodes offset{9600, {9624, 9625, 9633, 9632}, 9698, 9698};
  static constexpr tfastcodes inside{9700, {9724, 9725, 9732, 9733}, 9797, 9798};
  static constexpr tfastcodes clipped{9800, {9824, 9825, 9832, 9833}, 0, 0};
  static constexpr tfastcodes blendclipped{900, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes masked{1000, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes scaled{15000, {15001, 15002, 0, 0}, 0, 0};
  static constexpr tfastcodes blendscaled{15100, {0, 0, 0, 0}, 0, 0};

  template <int D, int S>
  static constexpr bool rawcopy() {
    return D == 24 && S == 24;
  }
  template <int D, int S>
  static void copy(uint8_t* d, const uint8_t* s) {
    if constexpr (S == 24) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    } else {
      const uint32_t a = s[3];
      d[0] = fd__mixbyte(d[0], s[0], a);
      d[1] = fd__mixbyte(d[1], s[1], a);
      d[2] = fd__mixbyte(d[2], s[2], a);
    }
  }
  template <int D, int S>
  static void copyscaled(uint8_t* d, const uint8_t* s) {
    if constexpr (S == 32)
      if (s[3] == 0) return;
    copy<D, S>(d, s);
  }
  template <int D, int S>
  static void blend(uint8_t* d, const uint8_t* s, uint32_t o) {
    uint32_t w = o;
    if constexpr (S == 32) {
      if (s[3] == 0) return;
      w = (o * s[3]) >> 8;
    }
    d[0] = fd__mixbyte(d[0], s[0], w);
    d[1] = fd__mixbyte(d[1], s[1], w);
    d[2] = fd__mixbyte(d[2], s[2], w);
  }
};

}  // namespace

void fd__opdrawalpha() { fdwalk::route<talpharules>(fd__current()); }
