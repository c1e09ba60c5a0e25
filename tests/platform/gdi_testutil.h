// Helpers shared by the text and font tests of the layer.
#pragma once
#include <cstring>

#include "platform/gdi32/gdi32_text.h"

// A font asked for by face and height (negative: the em size in pixels) in the default character set.
inline HFONT tw__makefont(const char* face, LONG height, LONG weight = 0, BYTE italic = 0,
                          BYTE quality = ANTIALIASED_QUALITY, BYTE underline = 0) {
  // Height, width, escapement, orientation, weight, italic, underline, strike-out, character set,
  // output and clip precision, quality, pitch and family; the face is copied in below.
  LOGFONTA lf{height, 0, 0, 0, weight, italic, underline, 0, DEFAULT_CHARSET, 0, 0, quality, 0, {}};
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return gdi32::CreateFontIndirectA(&lf);
}
