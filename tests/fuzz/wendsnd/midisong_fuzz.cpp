// The sequencer's file reader over arbitrary bytes: it ends, every track's events are whole records
// in time order within the song's length, only status bytes it stores appear, and reading the same
// bytes again gives the same song.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzzcheck.h"
#include "wendroot/str.h"
#include "wendsnd/midiseq.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);

struct song {
  std::vector<std::string> tracks;
  int32_t length, trackcount, format;
  bool operator==(const song&) const = default;
};

song read(tbasicmidi& m, const std::string& raw) {
  m.filedata->settext(raw);
  m.load(raw.size() & 1);
  song s{{}, m.length, m.trackcount, m.format};
  fuzz__check(m.filedata->len64() == 0);
  fuzz__check(m.trackcount >= 0 && m.trackcount <= snd__miditrackmax);
  fuzz__check(m.length >= 0 && m.length <= m.untrimmedlength);
  int64_t total = 0;
  for (int32_t t = 0; t < snd__miditrackmax; ++t) {
    if (!m.tracks[t]) continue;
    fuzz__check(m.tracks[t]->len64() % snd__midieventbytes == 0);
    fuzz__check(m.counts[t] == snd__midieventcount(m.tracks[t]));
    fuzz__check(t < m.trackcount || m.counts[t] == 0);
    total += m.counts[t];
    int32_t ms, last = 0;
    uint8_t st, a, b, x;
    for (int32_t i = 0; i < m.counts[t]; ++i) {
      fuzz__check(m.event(t, i, ms, st, a, b, x));
      fuzz__check(ms >= last && ms <= m.untrimmedlength);
      fuzz__check(st >= 0x80 && (st < 0xF0 || (st == 0xFF && a == 0x2F)) && x == 0);
      last = ms;
    }
    if (t < m.trackcount) s.tracks.push_back(m.tracks[t]->text());
  }
  fuzz__check(total == m.totalevents);
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)started;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  tbasicmidi m;
  m.filedata = str__new();
  m.lyrictext = str__new();
  m.lyricindex = str__new();
  const song first = read(m, raw);
  fuzz__check(read(m, raw) == first);
  for (auto& t : m.tracks) str__free(t);
  str__free(m.filedata);
  str__free(m.lyrictext);
  str__free(m.lyricindex);
  return 0;
}
