// tresfont: a font of the engine, owned through a font handle. The engine's frame makes, pools,
// resets and frees fonts; measuring and drawing text builds on this class.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"

inline constexpr int32_t track__resfont = 31;

class tresfont : public tobjectex {
 public:
  std::string name;  // lower case, as resolved
  int32_t size = 2;
  bool smooth = false, bold = false, slant = false;
  int32_t height = 1;
  int32_t ascent = 1;
  int32_t minwidth = 1, maxwidth = 1, avgwidth = 1;
  int32_t advances[256] = {};
  int32_t rawwidths[256] = {};

  const char* classname() const override { return "tresfont"; }
  void create();
  void destroy() override;
  // Name empty, size 2, no smooth, bold or slant, every metric 1, advances and raw widths 0.
  virtual void reset();
  // Takes the font's name, size and styles; true when anything changed.
  virtual bool setfont(const std::string& fontname, int32_t fontsize, bool fontsmooth, bool fontbold, bool fontslant);
  // Periodic hook of the engine's tick; does nothing.
  virtual void tick() {}
};
