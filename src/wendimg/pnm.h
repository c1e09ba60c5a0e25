// Netpbm images: PPM (colour, "P3" plain and "P6" raw), PGM (grey, "P2" and "P5"), PBM (bitmap, "P1"
// and "P4"), and PNM, which is written and read as PPM.
//
// Writers take any 8-, 24- or 32-bit image. They write the raw form unless the options hold the
// format's ".ascii" key ("ppm.ascii", "pgm.ascii", "pbm.ascii", "pnm.ascii") and not its ".binary"
// key. Width and height are clamped to 1..65,535. PPM and PNM write red, green, blue (alpha dropped),
// PGM the brightest of the three, PBM black (1) where that brightest channel is below 128. A failing
// writer empties the data.
//
// Readers want a header of one field per line: the magic alone on its line, then "width height",
// then the maximum value 255 (not for PBM). Lines end at every CR and at every LF; empty lines and
// lines starting with "#" are skipped. Pixel data starts right after the single CR or LF ending the
// last header line. The image keeps its depth, is sized to the header and filled with white first,
// so pixels the data does not reach stay white; plain numbers above 255 are skipped and samples past
// the last row are ignored.
//
// Errors: "Unknown format" (not the expected kind, an incomplete header, a size below 1, a maximum
// value other than 255), "Out of memory" (a size past the library's image limits) or "Task failed".
// Every routine holds and releases its byte string and catches its own faults.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

bool pnm__writeppm(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
bool pnm__writepgm(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
bool pnm__writepbm(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
// PPM bytes; the plain form puts every number on its own line.
bool pnm__writepnm(tobjectex* image, tstrvar data, const std::string& options, std::string& error);

bool pnm__readppm(tobjectex* image, tstrvar data, std::string& error);
bool pnm__readpgm(tobjectex* image, tstrvar data, std::string& error);
bool pnm__readpbm(tobjectex* image, tstrvar data, std::string& error);
bool pnm__readpnm(tobjectex* image, tstrvar data, std::string& error);

// Plugs the readers ("PPM", "PGM", "PBM", "PNM") and writers ("ppm", "pgm", "pbm", "pnm") into the
// dispatcher.
void img__registerpnm();
