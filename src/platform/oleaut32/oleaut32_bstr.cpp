/*
 * Allocates, frees and measures length-prefixed strings; the three functions must agree on the
 * block layout, since the text pointer is all a caller holds.
 */
#include "platform/oleaut32/oleaut32_bstr.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/registry.h"

namespace oleaut32 {

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  size_t n = 0;
  while (psz[n]) ++n;
  if (n > 0x7FFFFFFEu / sizeof(OLECHAR)) return nullptr;  // the byte length must fit its prefix
  // The prefix counts text bytes without the NUL. For "abc" it is 6, the block takes 4 + 6 + 2 =
  // 12 bytes, and SysStringLen returns 6 / 2 = 3.
  uint32_t bytes = (uint32_t)(n * sizeof(OLECHAR));
  auto* block = (unsigned char*)std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* text = (OLECHAR*)(block + sizeof(uint32_t));
  std::memcpy(text, psz, bytes);
  text[n] = 0;
  return text;
}

void SysFreeString(BSTR b) {
  // The allocation starts at the prefix, four bytes before the text.
  if (b) std::free((unsigned char*)b - sizeof(uint32_t));
}

UINT SysStringLen(BSTR b) {
  if (!b) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, (unsigned char*)b - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

}  // namespace oleaut32

namespace {
const int reg = (plat__registerexports("oleaut32", {PLAT_EXPORT(oleaut32, SysAllocString),
                                                    PLAT_EXPORT(oleaut32, SysFreeString),
                                                    PLAT_EXPORT(oleaut32, SysStringLen)}),
                 0);
}  // namespace
