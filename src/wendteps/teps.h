// The icon table: every small picture the GUI draws by number. Slots 1..998 are the built-in icons
// (compiled-in PNG pictures), 999..1998 hold folder pictures (a folder's ".ad.tea" companion file),
// 1999..2100 belong to the application. A slot is built the first time it is asked for, fitted to
// the icon height, enlarged by the whole-number GUI scale and kept as one of the engine's run-length
// images, and built again when the GUI scale or the "modern" look has changed since.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/area.h"
#include "wendroot/str8.h"

class tobjectex;
class trleimage;

inline constexpr int32_t teps__slotcount = 2101;   // slots 0..2100
inline constexpr int32_t teps__firstfolder = 999;  // folder pictures 999..1998
inline constexpr int32_t teps__lastfolder = 1998;
inline constexpr int32_t teps__firstapp = 1999;    // application icons 1999..2100
inline constexpr int32_t teps__lastslot = 2100;

// Picture kinds.
enum : uint8_t { teps__kindnone = 0, teps__kindrle6 = 1, teps__kindrle8 = 2, teps__kindrle32 = 3 };

// Companion files larger than this are never read: a 20 x 20 picture in the writer's form is far
// smaller.
inline constexpr int64_t teps__companionmax = 4096;

// ---- Unit -----------------------------------------------------------------------------------------
void teps__start();
void teps__stop();
bool teps__started();
// "wendteps.ver", "wendteps.date", "wendteps.name" (any case); empty for other keys.
void teps__unitinfo(const std::string& key, std::string& value);
// A key through the information chain, and that answer read as a flag.
void teps__infovalue(const std::string& key, std::string& value);
bool teps__infoflag(const std::string& key);

// ---- Preparing and reading ------------------------------------------------------------------------
// Builds the slot when the GUI scale or "modern" changed since its last build. False only for a
// slot outside 0..2100 (or before the unit has started).
bool teps__prepare(int32_t slot);
int32_t teps__width(int32_t slot);
int32_t teps__height(int32_t slot);
int32_t teps__slotvalue3(int32_t slot);  // width before enlargement
int32_t teps__slotvalue4(int32_t slot);  // height before enlargement
bool teps__size(int32_t slot, int32_t& width, int32_t& height);
bool teps__info(int32_t slot, int32_t& width, int32_t& height, int32_t& kind);
bool teps__haspicture(int32_t slot);
// The slot's stored picture (nil when it has none), after preparing. Owned by the table.
trleimage* teps__picture(int32_t slot);

// ---- Drawing --------------------------------------------------------------------------------------
// Draws into the current drawing context's destination, clipped to the area, with the picture's
// top-left at (x, y). Colours are colour values (red in the low byte): four tones for a four-tone
// picture, the first for a one-colour picture, none for a colour picture.
void teps__draw(const tarea& area, int32_t slot, int32_t x, int32_t y, int32_t colour1, int32_t colour2,
                int32_t colour3, int32_t colour4, int32_t opacity);
void teps__drawmono(const tarea& area, int32_t slot, int32_t x, int32_t y, int32_t colour, int32_t opacity);
// Renders the picture into an 8-, 24- or 32-bit image, which takes the picture's size.
bool teps__drawtoimage(tobjectex* image, int32_t slot, int32_t colour1, int32_t colour2, int32_t colour3,
                       int32_t colour4);
// The picture rendered in the colours and saved in the format the extension names.
bool teps__encodeicon(int32_t slot, int32_t colour1, int32_t colour2, int32_t colour3, int32_t colour4,
                      tstrvar buffer, const std::string& extension);
// The stored run-length picture itself saved in the named format; the buffer is emptied on failure.
bool teps__encodeslot(int32_t slot, tstrvar buffer, const std::string& extension);

// ---- Building -------------------------------------------------------------------------------------
// Builds a slot from a mask picture and a colour picture held in memory (either may be empty);
// mask kind 1 (four-tone) or 2 (one colour), colour kind 3. With "modern" on the mask is tried
// first, else the colour picture. Icon height 20, or 24 for the ...24 form.
bool teps__buildslot(int32_t slot, const void* mask, int64_t masklength, const void* colour, int64_t colourlength,
                     int32_t maskkind, int32_t colourkind);
bool teps__buildslot24(int32_t slot, const void* mask, int64_t masklength, const void* colour,
                       int64_t colourlength, int32_t maskkind, int32_t colourkind);
// Bytes that replace the slot's own source at its next build; empty data clears the override.
void teps__setoverride(int32_t slot, tstrvar data);
void teps__setoverride(int32_t slot, const void* block, int64_t length);
void teps__clearoverride(int32_t slot);
// Builds the slot again at once, from its override when it has one, else from its own source.
bool teps__rebuild(int32_t slot);

// ---- Folder pictures ------------------------------------------------------------------------------
// Folder path + ".ad.tea" (empty for an empty path) and the undo form ".ad.undo.tea".
void teps__companionname(const std::string& folder, std::string& name);
void teps__companionundoname(const std::string& folder, std::string& name);
// The slot holding the folder's own picture, else the folder's icon. The companion file is read on
// every call; only a small picture in the writer's own form (TEA, at most 20 x 20) is accepted.
int32_t teps__folderslot(const std::string& folder, bool load);
// Stores a folder's picture (fitted into 20 x 20 and written as the companion file), or with 2
// bytes or fewer removes it (answer false). False when the companion file cannot be written.
bool teps__folderpicture(const std::string& folder, tstrvar data);
// Fits a valid image into size x size, keeping its aspect and never enlarging; the rest of the
// square is not added (the image takes the fitted size).
bool teps__fitimage(tobjectex* image, int32_t size);

// ---- Names, check and choice icons, file and folder icons -----------------------------------------
void teps__name(int32_t number, std::string& name);
bool teps__findname(const std::string& name, int32_t& number);
int32_t teps__checkicon(bool ticked);
int32_t teps__radioicon(bool chosen);
int32_t teps__iconforfile(const std::string& filename);
int32_t teps__iconforfileex(const std::string& filename, int32_t defaulticon);
int32_t teps__iconforfolder(const std::string& path);

// ---- Shell -----------------------------------------------------------------------------------------
struct app__hooktable;
// Fills the shell's table with the unit's start, stop and information routine.
void teps__installhooks(app__hooktable& t);
