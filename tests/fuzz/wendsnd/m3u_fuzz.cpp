// The M3U reader over arbitrary bytes: every record it adds is whole and holds a usable name, and
// writing the records out as an extended M3U list in 1252 and reading that back gives the same
// records.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "wendroot/lines.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendsnd/m3u.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);

struct record {
  int32_t length;
  std::string title, name;
  bool operator==(const record&) const = default;
};

std::vector<record> records(tstr8* b) {
  std::vector<record> v;
  for (int32_t i = 0; i < m3u__count(b); ++i) {
    record r;
    fuzz__check(m3u__get("", b, i, r.length, r.title, r.name));
    v.push_back(r);
  }
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const char* folder : {"", "C:\\Music\\list.m3u"}) {
    for (const char* masks : {"", "*.mp3;*.ogg;"}) {
      tstr8* text = str__newtext(raw);
      tstr8* buf = str__new();
      int32_t refused = -1;
      fuzz__check(m3u__importex("", folder, buf, text, masks, refused));
      fuzz__check(str__len(buf) == m3u__count(buf) * m3u__recordsize);
      fuzz__check(refused >= 0 && m3u__count(buf) + refused <= static_cast<int32_t>(size));
      const std::vector<record> first = records(buf);
      std::string again = "#EXTM3U\r\n";
      // The records as a 1252 list; one whose bytes would read as UTF-8 is saved in another form.
      bool ansi = true;
      for (const record& r : first) {
        ansi = ansi && !m3u__readsasutf8(r.title) && !m3u__readsasutf8(r.name);
        fuzz__check(!r.name.empty() && r.name.size() <= 256 && r.title.size() <= 256);
        fuzz__check(!m3u__isurl(r.name) && !m3u__isforeign(r.name));
        fuzz__check(r.name.find_first_of("\r\n/") == std::string::npos);
        if (*masks) fuzz__check(txt__matchmasks(r.name, masks));
        again += "#EXTINF:" + num__inttotext(r.length) + "," + r.title + "\r\n" + r.name + "\r\n\r\n";
      }
      if (ansi) {
        str__settext(text, again);
        str__clear(buf);
        fuzz__check(m3u__importex("", "", buf, text, masks, refused));
        fuzz__check(refused == 0 && records(buf) == first);
      }
      str__free(text);
      str__free(buf);
    }
  }
  return 0;
}
