// Run-length image conversions: the drawing engine's RLE6, RLE8 and RLE32 images turned into
// ordinary images, and ordinary images into RLE6 and RLE8 streams, so that the load and save
// dispatchers treat "rle6" and "rle8" data like any other format and a run-length image handed to
// the save dispatcher can be saved in any format.
//
// RLE32 data has no reader in the load dispatcher: the sniffer knows it, but loading it gives
// "Task failed", as no file the system reads is stored that way (the built-in icons keep their RLE32
// pictures as engine objects). img__fromrle32 serves the saver's rendering of a tbasicrle32.
//
// The run-length classes live in the drawing engine, above this library: the engine fills the hooks
// below when it starts. Until then every conversion answers false.
//
// A source is a variable holding either the engine's run-length object of the right class (used
// directly, never freed) or a byte string with the stream (hold/release protocol). The error text is
// not touched: it keeps the dispatcher's common form.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Renders a run-length image of the given kind (6, 8 or 32) into an existing 8-, 24- or 32-bit image.
using img__rlerenderhook = bool (*)(int32_t kind, tobjectex* image, tstrvar source);
// Encodes an image as a run-length stream of the given kind (6 or 8) appended to the buffer.
using img__rleencodehook = bool (*)(int32_t kind, tobjectex* image, tstrvar buffer);

void img__setrlehooks(img__rlerenderhook render, img__rleencodehook encode);

bool img__fromrle6(tobjectex* image, tstrvar source, std::string& error);
bool img__fromrle8(tobjectex* image, tstrvar source, std::string& error);
bool img__fromrle32(tobjectex* image, tstrvar source, std::string& error);
// The buffer is not emptied first: the stream is appended.
bool img__torle6(tobjectex* image, tstrvar buffer, std::string& error);
bool img__torle8(tobjectex* image, tstrvar buffer, std::string& error);

// Fills the dispatcher's run-length rows (readers RLE6, RLE8; writers rle6, rle8; the
// rendering of run-length images handed to the saver). Called by the library's start.
void img__registerrle();
