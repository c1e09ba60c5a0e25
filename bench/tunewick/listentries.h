// The playlist the playlist benchmarks read: entry i is a track of one of 97 artists and 13 albums,
// of one of the 25 playable types, written as the player writes its auto-saved list (an extended
// M3U entry in 1252, with its length and title, then its file's name and a blank line).
#pragma once
#include <cstdint>
#include <string>

// The playable types, and the masks the player adds and shows them by.
inline const char* const listentries__exts[] = {"ac3", "aac", "adt", "adts", "aiff", "aif", "alac", "amb", "amr",
                                                "au", "flac", "mpa", "mp2", "mp3", "mp4", "m4a", "m4r", "oga",
                                                "ogg", "opus", "snd", "wav", "wma", "3gp", "3g2"};

inline std::string listentries__masks() {
  std::string m;
  for (const char* e : listentries__exts) m += std::string("*.") + e + ";";
  return m;
}

// Entry i's length in seconds, title and file name.
inline int32_t listentries__length(int64_t i) { return static_cast<int32_t>(120 + i % 300); }
inline void listentries__entry(int64_t i, std::string& title, std::string& name) {
  const std::string k = std::to_string(i);
  title = "Artist " + std::to_string(i % 97) + " - Track " + k;
  name = "C:\\Music\\Artist " + std::to_string(i % 97) + "\\Album " + std::to_string(i % 13) + "\\" + k + " Track." +
         listentries__exts[i % 25];
}

// Entry i as the list's text holds it.
inline std::string listentries__text(int64_t i) {
  std::string title, name;
  listentries__entry(i, title, name);
  return "#EXTINF:" + std::to_string(listentries__length(i)) + "," + title + "\r\n" + name + "\r\n\r\n";
}
