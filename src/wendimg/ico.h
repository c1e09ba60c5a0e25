// Icon (ICO) and cursor (CUR) files: reading the entry of largest area or the best square entry,
// and writing a single-entry icon or cursor with automatic depth, palette and AND mask.
//
// Readers write into the image at the depth it already has (8, 24 or 32 bits; an 8-bit image gets
// the brightest of red, green and blue) and fill its animation record. Entries holding PNG or JPEG
// data go through the dispatcher's registered "PNG" and "JPG" readers; icons above 256 pixels are
// written through the registered "png" writer. Every input offset and size is checked against the
// data; images are bounded by the library's pixel limits.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// ---- Reading --------------------------------------------------------------------------------------
// The size clamped to 16..256, rounded down to a multiple of 8.
int32_t ico__snapsize(int32_t size);
// The entry of largest area (the first of equal areas); hotspot from a cursor's entry, else 0, 0.
bool ico__readentry(tobjectex* image, tstrvar data, int32_t& hotspotx, int32_t& hotspoty);
bool ico__readlargest(tobjectex* image, tstrvar data);
bool ico__read(tobjectex* image, tstrvar data, std::string& error);
bool ico__readcur(tobjectex* image, tstrvar data, std::string& error);
// The largest square entry whose side is a multiple of 8 (16..256); with a wanted size, an entry of
// exactly that size. Handles 1-bit entries and the AND mask; the alpha flag keeps partial alpha.
bool ico__readbest(tobjectex* image, tstrvar data, int32_t wanted, bool alpha, std::string& error);

// ---- Writing --------------------------------------------------------------------------------------
// Icon writer of the save dispatcher: depth 4, 8, 24 or 32 chosen from the colours and alpha
// ("24bitplus" / "32bitplus" raise it); reports "bpp" and "transparent" into the options.
bool ico__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);
// Cursor writer: as the icon writer, with the hotspot from "hotspot:x:y" (automatic when absent).
bool ico__writecur(tobjectex* image, tstrvar data, std::string& options, std::string& error);
bool ico__writecurex(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
// A 32-bit cursor with an automatic (or the given) hotspot.
bool ico__fromimage(tobjectex* image, tstrvar data);
bool ico__fromimageex(tobjectex* image, tstrvar data, int32_t hotspotx, int32_t hotspoty);
// The common builder: bits 4, 8, 16, 24 or 32; PNG data when asked or above 256 pixels; a negative
// hotspot coordinate asks for the automatic hotspot (cursors only).
bool ico__buildimage(tobjectex* image, tstrvar data, bool png, bool cursor, int32_t hotspotx, int32_t hotspoty,
                     int32_t bits);
// The first pixel (rows from the top) with alpha above 0 of a 32-bit image, else 0, 0.
void ico__autohotspot(tobjectex* image, int32_t width, int32_t height, int32_t& col, int32_t& row);
// Colour parts (rows from the bottom up, each padded with zeros to 4 bytes) appended to the data.
bool ico__buildrgb(tobjectex* image, std::string& data, int32_t bits);
bool ico__build8(tobjectex* image, std::string& data, int32_t& palcount);
bool ico__build4(tobjectex* image, std::string& data, int32_t& palcount);
bool ico__buildmask(tobjectex* image, std::string& data);

// Registers the icon, cursor and animated-cursor readers and writers with the dispatcher.
void img__registerico();

// ---- Shared with the animated-cursor code ---------------------------------------------------------
// The data's bytes (no more than the cap).
std::string ico__bytesof(tstrvar data);
// Replaces the variable's bytes; false when it holds no byte string or cannot grow.
bool ico__setbytes(tstrvar data, const std::string& bytes);
// An image encoded by the registered PNG writer (entries stored as PNG); false when there is no
// writer or it fails or gives nothing.
bool ico__pngof(tobjectex* image, std::string& body, std::string& error);
void ico__put16(std::string& s, uint32_t v);
void ico__put32(std::string& s, uint32_t v);
