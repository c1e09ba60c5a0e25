// Op 110: the source area laid onto the destination area like op 109, but a 32-bit source by its own
// per-pixel alpha, so that pictures with transparent parts can be drawn over a back buffer. The
// destination's alpha byte is never written.
#pragma once

void fd__opdrawalpha();
