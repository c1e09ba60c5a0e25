// Windows bitmaps: files with the "BM" file header and headerless device-independent bitmaps that
// start with the info header (the clipboard's forms).
//
// Readers take info headers of 12, 40, 56, 108 and 124 bytes; palette images at 1, 4 and 8 bits
// (plain, RLE8, RLE4) and direct colour at 16, 24 and 32 bits (plain, bit fields, or an embedded
// JPEG or PNG stream). A reader keeps the target image's depth (8, 24 or 32) and changes its size.
// Writers store 1-, 4- and 8-bit palettes and 16-, 24- and 32-bit direct colour; 32-bit images with
// transparency get a 124-byte header with masks. Options: "bmp.legacyalpha" (a 32-bit file's fourth
// byte is alpha, read and written with a 40-byte header), "32bitplus" and "24bitplus" (write).
//
// Every routine holds and releases its byte string and catches its own faults. A failed read leaves
// the image at 1 x 1; a failed write leaves the buffer empty.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// ---- Reading ------------------------------------------------------------------------------------------
bool bmp__read(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
bool bmp__readdib(tobjectex* image, tstrvar data, std::string& error);
bool bmp__readdibex(tobjectex* image, tstrvar data, int32_t& bits, std::string& error);
// The common entry: validates the headers and hands palette data to bmp__readindexed and direct
// colour to bmp__readrgb. Bits becomes the file's bits per pixel (32 until known).
bool bmp__readex(tobjectex* image, tstrvar data, const std::string& options, int32_t& bits, std::string& error);
bool bmp__readindexed(tobjectex* image, tstrvar data);
bool bmp__readrgb(tobjectex* image, tstrvar data, const std::string& options);
bool bmp__readrgbex(tobjectex* image, tstrvar data, const std::string& options);

// ---- Writing ------------------------------------------------------------------------------------------
// The save entry: picks the depth (palette when the colours fit, 24 bits when opaque) and writes
// with the file header.
bool bmp__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);
// 1, 4, 8, 16, 24; any other value writes 32 bits.
bool bmp__writedepth(tobjectex* image, tstrvar data, const std::string& options, int32_t bits);
// Direct colour at 16, 24 or 32 bits. Header size 0 is automatic; 12, 40, 56, 108 and 124 are taken
// as they are; any other value counts as 40.
bool bmp__writergb(tobjectex* image, tstrvar data, const std::string& options, bool fileheader, int32_t headersize,
                   int32_t bits);
bool bmp__write32(tobjectex* image, tstrvar data, const std::string& options);
bool bmp__write32ex(tobjectex* image, tstrvar data, const std::string& options, bool fileheader);
bool bmp__write24(tobjectex* image, tstrvar data, bool fileheader);
bool bmp__write16(tobjectex* image, tstrvar data, bool fileheader);
bool bmp__write8(tobjectex* image, tstrvar data, bool fileheader);
bool bmp__write4(tobjectex* image, tstrvar data, bool fileheader);
bool bmp__write1(tobjectex* image, tstrvar data, bool fileheader);
// Header mode 0: palette and pixels only; 1: info header first; 2: file header and info header.
bool bmp__write1ex(tobjectex* image, tstrvar data, int32_t headermode);

// Plugs the readers ("BMP", "DIB") and the writer ("bmp", "dib") into the dispatcher.
void img__registerbmp();
