// The buffer set of one document load or save: the three plane buffers and three work buffers from
// the drawing engine's pool, the universal document, the information store, and the caller's data
// buffer (not owned).
#pragma once
#include <cstdint>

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

  const char* classname() const override { return "ttextio"; }
  void create();
  void destroy() override;
};
