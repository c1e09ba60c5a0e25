// The file-list table: one folder listing in a plain byte string, as the file system hands it to
// the GUI. A 24-byte header ("Flt1" while being built, "flt1" once finished; used length; counts of
// crumbs and headings, of folders and places, of files; index offset), the entries back to back in
// the order they were added, and once finished an index of entry offsets in display order.
//
// Entry: length (29 + name + text), kind, value (icon number), size (int64), date-time (seconds of
// the day low, packed date year*416 + day*13 + month high), name length, name bytes, text bytes.
// Every cell is bounds-checked on reading: a damaged table reads as fewer rows, never as bytes from
// outside the buffer.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str.h"

// Entry kinds.
constexpr int32_t io__flcrumb = 0;
constexpr int32_t io__flfolder = 1;
constexpr int32_t io__flfile = 2;
constexpr int32_t io__flplace = 3;
constexpr int32_t io__flheading = 4;

// Sort codes: 0 name, 1 size, 2 date, 3 type, 4 as added; 5..9 the same reversed.
constexpr int32_t io__flheader = 24;       // header bytes
constexpr int64_t io__fllead = 500000;     // buffer lead kept while adding

// The engine. Commands (lower case compared): "init", "add", "end", "sort", "info", "get". `kind`
// carries the sort code into "end" and "sort" and the crumbs-and-headings count out of "info". On
// failure every numeric output is 0 and name and text are empty.
bool io__filelistcmd(tstrvar table, const std::string& command, int32_t index, int32_t& kind, int32_t& value,
                     int32_t& folders, int32_t& files, int32_t& total, int64_t& size, int64_t& datetime,
                     std::string& name, std::string& text);

// Typed wrappers.
bool io__filelistinit(tstrvar table);
bool io__filelistadd(tstrvar table, int32_t kind, int32_t value, int64_t size, int32_t year, int32_t month,
                     int32_t day, int32_t hour, int32_t minute, int32_t second, const std::string& name,
                     const std::string& text);
bool io__filelistend(tstrvar table, int32_t sortcode);
// Re-orders a finished table with another sort code.
bool io__filelistresort(tstrvar table, int32_t sortcode);
bool io__filelistinfo(tstrvar table, int32_t& crumbs, int32_t& folders, int32_t& files, int32_t& total);
bool io__filelistget(tstrvar table, int32_t index, int32_t& kind, int32_t& value, int64_t& size, std::string& name,
                     std::string& text);
bool io__filelistgetx(tstrvar table, int32_t index, int32_t& kind, int32_t& value, int64_t& size, int32_t& year,
                      int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                      std::string& name, std::string& text);

// Date-time packing; every part clamped (year 0..50,000, month 1..12, day 1..31, hour 0..23,
// minute and second 0..59) when packed and when unpacked.
int64_t io__packdatetime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
bool io__unpackdatetime(int32_t& year, int32_t& month, int32_t& day, int64_t datetime, int32_t& hour,
                        int32_t& minute, int32_t& second);

// Engine steps over a plain byte string (nil or short buffers give 0 / false).
int64_t io__filelistused(tstr8* t);                  // header's used length, bounded by the content length
void io__filelistsetused(tstr8* t, int64_t used);    // at least 24
void io__filelistcounts(tstr8* t, int32_t& crumbs, int32_t& folders, int32_t& files, int32_t& total);
// Kind (clamped 0..5) of the entry at an offset, -1 when its header does not fit below `limit`.
int32_t io__filelistkind(tstr8* t, int64_t offset, int64_t limit);
// Bounds-checked decoding of the entry at an offset, every byte of it below `limit`.
bool io__filelistentry(tstr8* t, int64_t offset, int64_t limit, int32_t& kind, int32_t& value, int64_t& size,
                       int64_t& datetime, std::string& name, std::string& text);
// Builds the index for a sort code: walks the entries, orders them and writes the offsets.
bool io__filelistindex(tstr8* t, int32_t sortcode);

// Sort keys: 14-digit date-time key, and the natural key (digit runs padded to 16 digits, letters in
// upper case, punctuation as "-" and a 3-digit code).
std::string io__datetimekey(int64_t datetime);
std::string io__sortkey(const std::string& name);
