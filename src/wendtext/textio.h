// The buffer set of one document load or save: the three plane buffers and three work buffers from
// the drawing engine's pool, the universal document, the information store, and the caller's data
// buffer (not owned).
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/obj.h"
#include "wendroot/str8.h"

class tfastvars;
class tunidoc;

class ttextio : public tobjectex {
 public:
  tstr8* chars = nullptr;
  tstr8* lo = nullptr;
  tstr8* hi = nullptr;
  tunidoc* unidoc = nullptr;
  tstr8* worka = nullptr;
  tstr8* workb = nullptr;
  tstr8* workc = nullptr;
  tfastvars* info = nullptr;
  tstr8* data = nullptr;  // the caller's
  bool replace = false;
  int32_t first = 0, last = 0, count = 0;
  int32_t replaced = 0;  // characters the load's UTF-8 decoding replaced
  std::string format;    // of a load: the format it reads
  // What a load read of the page and the styled document's colours; the engine takes it only once
  // the load gave characters, so a load that gives nothing changes nothing.
  bool haspagecolor = false, haslayout = false, hascolors = false;
  int32_t pagecolor = 0xFFFFFF;
  uint8_t landscape = 0;
  int32_t wrapmode = 1;
  int32_t fontcolor = 0, fontcolor2 = 0, bgcolor = 0;

  const char* classname() const override { return "ttextio"; }
  void create();
  void destroy() override;
};
