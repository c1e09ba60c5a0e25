// Playlist records and the reader of extended M3U text.
#include "wendsnd/m3u.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "wendgui/system/utils.h"
#include "wendroot/lines.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"

namespace {

bool issep(char c) { return c == '\\' || c == '/'; }

char lowerascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsnocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerascii(s[i]) != lowerascii(prefix[i])) return false;
  return true;
}

// A text field read back: up to the first zero byte or the field's end.
std::string fieldtext(tstrbase* s, int64_t pos) {
  std::string t = s->gettext(pos, m3u__fieldsize);
  const size_t z = t.find('\0');
  if (z != std::string::npos) t.resize(z);
  return t;
}

}  // namespace

bool m3u__isurl(const std::string& name) { return name.size() > 3 && name.find("://") != std::string::npos; }

bool m3u__isforeign(const std::string& name) {
  if (name.size() >= 2 && issep(name[0]) && issep(name[1])) return true;
  for (size_t i = 0; i < name.size(); ++i)
    if ((name[i] == ':' && i != 1) || static_cast<unsigned char>(name[i]) < 32) return true;
  return false;
}

std::string m3u__defaulttitle(const std::string& name) {
  const size_t i = name.find_last_of("\\/");
  return i == std::string::npos ? name : name.substr(i + 1);
}

void m3u__resetentry(int32_t& length, std::string& title) {
  length = -1;
  title.clear();
}

std::string m3u__resolvename(const std::string& line, const std::string& playlistfolder) {
  // Web addresses and network names stay as written, for the record store to refuse.
  if (m3u__isurl(line) || (line.size() >= 2 && issep(line[0]) && issep(line[1]))) return line;
  std::string name;
  if (!line.empty() && issep(line[0])) {
    const bool drivefolder = playlistfolder.size() >= 3 && playlistfolder[1] == ':' && issep(playlistfolder[2]);
    name = (drivefolder ? playlistfolder.substr(0, 2) : std::string("C:")) + line;
  } else {
    name = line;
  }
  for (char& c : name)
    if (c == '/') c = '\\';
  std::string out;
  gui__absolutepath(name, playlistfolder, out);
  return out;
}

int32_t m3u__count(tstrvar buffer) {
  tstrbase* s = buffer.str();
  if (!s) return 0;
  const int64_t n = s->len64() / m3u__recordsize;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

bool m3u__get(const std::string& basefolder, tstrvar buffer, int32_t index, int32_t& length, std::string& title,
              std::string& name) {
  m3u__resetentry(length, title);
  name.clear();
  try {
    tstrbase* s = buffer.str();
    const int32_t count = m3u__count(buffer);
    if (!s || count < 1 || index < 0 || index >= count) return false;
    const int64_t at = static_cast<int64_t>(index) * m3u__recordsize;
    length = s->getint(at);
    title = fieldtext(s, at + m3u__titleoffset);
    name = fieldtext(s, at + m3u__nameoffset);
    if (!basefolder.empty()) {
      std::string abs;
      gui__absolutepath(name, basefolder, abs);
      name = abs;
    }
    return true;
  } catch (...) {
    m3u__resetentry(length, title);
    name.clear();
    return false;
  }
}

bool m3u__add(const std::string& basefolder, tstrvar buffer, int32_t length, const std::string& title,
              const std::string& name, const std::string& masks) {
  tstrhold hold(buffer);
  if (!hold.held()) return false;
  try {
    if (name.empty() || name.size() > static_cast<size_t>(m3u__fieldsize) || m3u__isurl(name) ||
        m3u__isforeign(name))
      return false;
    if (!masks.empty() && !txt__matchmasks(name, masks)) return false;
    std::string stored = name;
    if (!basefolder.empty()) gui__relativepath(name, basefolder, stored);
    // The title field ends at a zero byte: what would read back empty takes the default too.
    std::string t = title.substr(0, title.find('\0'));
    if (t.empty()) t = m3u__defaulttitle(name);
    // Zero-filled, the length low byte first, then the two text fields cut to their size.
    uint8_t rec[m3u__recordsize] = {};
    const uint32_t u = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) rec[i] = static_cast<uint8_t>(u >> (8 * i));
    std::memcpy(rec + m3u__titleoffset, t.data(), std::min<size_t>(t.size(), m3u__fieldsize));
    std::memcpy(rec + m3u__nameoffset, stored.data(), std::min<size_t>(stored.size(), m3u__fieldsize));
    tstrbase* s = buffer.str();
    const int64_t at = static_cast<int64_t>(m3u__count(buffer)) * m3u__recordsize;
    if (s->len64() > at && !s->setlen(at)) return false;  // a partial record is overwritten
    return s->addbuf(rec, m3u__recordsize);
  } catch (...) {
    return false;
  }
}

bool m3u__importex(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                   const std::string& masks, int32_t& refused) {
  refused = 0;
  tstrhold holdtext(text);
  tstrhold holdbuffer(buffer);
  if (!holdtext.held() || !holdbuffer.held()) return false;
  try {
    // The text as one run of bytes: a plain byte string in place, a paged one copied once.
    std::string copy;
    std::string_view all;
    if (tstr8* t8 = text.s8()) {
      all = std::string_view(t8->pchars() ? t8->pchars() : "", static_cast<size_t>(t8->len64()));
    } else {
      copy = text.str()->text();
      all = copy;
    }
    int32_t length = -1;
    std::string title;
    size_t pos = 0;
    while (pos < all.size()) {
      // CR and LF each end a line; the empty lines between CR LF, LF CR and repeated ends are skipped.
      size_t end = pos;
      while (end < all.size() && all[end] != '\r' && all[end] != '\n') ++end;
      const std::string_view line = all.substr(pos, end - pos);
      pos = end + 1;
      if (line.empty()) continue;
      if (startsnocase(line, "#EXTINF:")) {
        m3u__resetentry(length, title);
        const std::string_view rest = line.substr(8);
        if (rest.size() < 2) continue;
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) continue;
        length = num__texttoint(std::string(rest.substr(0, comma)));
        title = std::string(rest.substr(comma + 1));
        continue;
      }
      // The format's own tags ("#EXTM3U" and the like) name no file.
      if (startsnocase(line, "#EXT")) continue;
      const std::string name = m3u__resolvename(std::string(line), playlistfolder);
      if (!m3u__add(basefolder, buffer, length, title, name, masks) && line[0] != '#') ++refused;
      m3u__resetentry(length, title);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool m3u__import(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                 const std::string& masks) {
  int32_t refused = 0;
  return m3u__importex(basefolder, playlistfolder, buffer, text, masks, refused);
}
