// The engine's side of the image library's run-length conversions: fills the library's hooks so that
// its load and save dispatchers read "rle6", "rle8" and "rle32" data and write "rle6" and "rle8".
#pragma once

// Installs the hooks (called by the engine's start; safe to call again).
void fd__installrlehooks();
