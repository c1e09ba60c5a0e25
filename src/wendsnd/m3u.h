// Playlist records and the reader of extended M3U text. A playlist is a run of fixed-size records
// (`tplaylistrecord`, 516 bytes each) packed one after another in a byte string that holds nothing
// else; these routines count, read and append records and turn M3U text into records. Playlist
// lines, the clipboard and dropped names are outside input: names that reach other hosts, devices
// or protocol handlers are refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wendroot/str8.h"

constexpr int32_t m3u__fieldsize = 256;
constexpr int32_t m3u__titleoffset = 4;
constexpr int32_t m3u__nameoffset = m3u__titleoffset + m3u__fieldsize;
constexpr int32_t m3u__recordsize = 2 * m3u__fieldsize + 4;

// One record as it lies in the byte string: the length in seconds (low byte first, -1 when not
// known), then the title and the file name, each cut to 256 bytes and zero-filled (a full field
// has no terminator).
struct tplaylistrecord {
  int32_t length;
  char title[m3u__fieldsize];
  char name[m3u__fieldsize];
};
static_assert(sizeof(tplaylistrecord) == m3u__recordsize, "a playlist record is 516 bytes");
static_assert(offsetof(tplaylistrecord, name) == m3u__nameoffset, "the name follows the title");

// The largest list the player can hold: its records lie in one byte string, so it has at most
// this many entries; its text is read (and the player's own written back) in one byte string too.
constexpr int64_t m3u__maxentries = str__maxlen / m3u__recordsize;  // 4,161,789
constexpr int64_t m3u__maxtext = str__maxlen;

// Whether a playlist file can be a list the player holds, told from its size and a reading in
// parts (never the whole file at once): false, with the reason as an error text, for a file longer
// than any list's text, one holding a zero byte (no list's text does: a file filled or cut off by
// damage, or no list at all) or one naming more entries than a list holds.
bool m3u__checkfile(const std::string& file, std::string& error);

// Whole records in the buffer (a partial record at the end does not count); 0 without a buffer.
int32_t m3u__count(tstrvar buffer);
// Record `index`: true with its fields, else false with length -1 and empty texts. A base folder,
// when given, resolves the stored name against it.
bool m3u__get(const std::string& basefolder, tstrvar buffer, int32_t index, int32_t& length, std::string& title,
              std::string& name);
// Appends one record (over a partial record at the end). Refuses an empty name, one longer than
// 256 bytes, a web address, a network, device or protocol name, and, when masks are given, a name
// that matches none of them (m3u__accepts). An empty title becomes the name without its folder.
// With a base folder the name is stored relative to it.
bool m3u__add(const std::string& basefolder, tstrvar buffer, int32_t length, const std::string& title,
              const std::string& name, const std::string& masks);
// Whether m3u__add takes a name with these masks (empty: any name the store takes).
bool m3u__accepts(const std::string& name, const std::string& masks);
// Appends a record for every path line of the text. Names are made absolute against the playlist
// folder (the playlist file's own name may be given). True when the text was read to its end;
// `refused` counts the entry lines that were not added (comment lines aside).
bool m3u__import(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                 const std::string& masks);
bool m3u__importex(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                   const std::string& masks, int32_t& refused);

// Longer than 3 characters and holding "://".
bool m3u__isurl(const std::string& name);
// A name that must never be opened as a file: a network or device path ("\\host\share",
// "\\?\...", "\\.\...") or a protocol form (a ":" anywhere but right after the drive letter); also
// a name with a control character or a zero byte, which no file has and which a record would cut.
bool m3u__isforeign(const std::string& name);
// Whether a text's bytes read as UTF-8 holding characters beyond ASCII: such a line makes a reader
// take a list without a tag for UTF-8.
bool m3u__readsasutf8(std::string_view text);
// The part after the last "\" or "/", or the whole name.
std::string m3u__defaulttitle(const std::string& name);
// A playlist line as a file name: a name rooted at "\" or "/" (a Linux absolute name) gets the
// drive of the folder, or "C:"; "/" becomes "\"; relative names are taken against the folder.
std::string m3u__resolvename(const std::string& line, const std::string& playlistfolder);
// The import's pending entry at rest: length -1 and no title.
void m3u__resetentry(int32_t& length, std::string& title);
