// The sequencer's song store: event buffers, the unit's MIDI tables, and the Standard MIDI File
// reader.
#include <algorithm>
#include <cstring>
#include <vector>

#include "wendroot/str.h"
#include "wendsnd/midiseq.h"

// ---- Event buffers

int32_t snd__midieventcount(tstr8* buffer) {
  return buffer ? (int32_t)(buffer->len64() / snd__midieventbytes) : 0;
}

bool snd__midiputevent(tstr8* buffer, int32_t index, uint8_t status, uint8_t data1, uint8_t data2, int64_t time) {
  if (!buffer) return false;
  uint8_t rec[snd__midieventbytes];
  for (int i = 0; i < 8; ++i) rec[i] = (uint8_t)((uint64_t)time >> (8 * i));
  rec[8] = status;
  rec[9] = data1;
  rec[10] = data2;
  rec[11] = 0;
  const int64_t at = (int64_t)std::max(index, 0) * snd__midieventbytes;
  if (buffer->len64() < at + snd__midieventbytes && !buffer->setlen(at + snd__midieventbytes)) return false;
  std::memcpy(buffer->pbytes() + at, rec, sizeof rec);
  return true;
}

bool snd__midiaddevent(tstr8* buffer, uint8_t status, uint8_t data1, uint8_t data2, int64_t time) {
  return snd__midiputevent(buffer, snd__midieventcount(buffer), status, data1, data2, time);
}

void snd__midiaddtime(int64_t& time, int64_t tempo, int64_t division, int64_t ticks) {
  if (division <= 0 || ticks <= 0) return;
  // tempo < 2^24 and ticks < 2^28 in any file: the product fits.
  const int64_t p = tempo * ticks;
  int64_t q = p / division;
  const int64_t r = p % division;
  if (2 * r > division || (2 * r == division && (q & 1))) ++q;
  // Saturate far beyond any song (centuries): a crafted file cannot overflow the clock.
  constexpr int64_t kmax = INT64_C(1) << 60;
  time = q >= kmax - time ? kmax : time + q;
}

// ---- The unit's tables

snd__miditables& snd__midiunit() {
  static snd__miditables t;
  return t;
}

void snd__clearnotes() {
  auto& t = snd__midiunit();
  t.notes.assign(snd__midinotebytes, 0);
}

void snd__clearmiditables() {
  auto& t = snd__midiunit();
  for (int i = 0; i < 16; ++i) {
    t.channelvolume[i] = 100;
    t.channelprogram[i] = -1;
  }
  std::memset(t.rowmute, 0, sizeof t.rowmute);
  std::memset(t.notemute, 0, sizeof t.notemute);
  std::fill(std::begin(t.programs), std::end(t.programs), 0);
  t.sent = 0;
  t.played = 0;
  t.loaded = 0;
  t.resets = 0;
  t.resetmessages = 0;
  snd__clearnotes();
}

// ---- The store

void tbasicmidi::clear() {
  for (int32_t i = 0; i < snd__miditrackmax; ++i) {
    if (tracks[i]) tracks[i]->clear();
    counts[i] = 0;
    for (auto& c : cursors) c[i] = 0;
  }
  if (lyrictext) lyrictext->clear();
  if (lyricindex) lyricindex->clear();
  mapticks.clear();
  maptempos.clear();
  trackcount = 0;
  pos = 0;
  length = 0;
  untrimmedlength = 0;
  trimmed = false;
  totalbytes = 0;
  totalevents = 0;
  filesize = 0;
}


bool tbasicmidi::openmemory(const std::string& data) {
  if (!memorydata) return false;
  memorydata->settext(data);
  memoryrequest = true;
  return true;
}

bool tbasicmidi::event(int32_t track, int32_t index, int32_t& ms, uint8_t& status, uint8_t& data1, uint8_t& data2,
                       uint8_t& extra) {
  ms = 0;
  status = data1 = data2 = extra = 0;
  if (track < 0 || track >= snd__miditrackmax || !tracks[track] || index < 0) return false;
  tstr8* b = tracks[track];
  const int64_t at = (int64_t)index * snd__midieventbytes;
  if (at + snd__midieventbytes > b->len64()) return false;
  const uint8_t* p = b->pbytes() + at;
  uint64_t t = 0;
  for (int i = 0; i < 8; ++i) t |= (uint64_t)p[i] << (8 * i);
  ms = (int32_t)std::min<int64_t>((int64_t)t / 1000, INT32_MAX);
  status = p[8];
  data1 = p[9];
  data2 = p[10];
  extra = p[11];
  return true;
}

namespace {

// A cursor over the file data with a hard end; every read checks it.
struct reader {
  const uint8_t* d;
  int64_t pos;
  int64_t end;

  bool has(int64_t n) const { return n >= 0 && pos <= end - n; }
  bool byte(uint8_t& v) {
    if (!has(1)) return false;
    v = d[pos++];
    return true;
  }
  bool be(int bytes, uint32_t& v) {
    if (!has(bytes)) return false;
    v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d[pos++];
    return true;
  }
  bool le32(uint32_t& v) {
    if (!has(4)) return false;
    v = (uint32_t)d[pos] | (uint32_t)d[pos + 1] << 8 | (uint32_t)d[pos + 2] << 16 | (uint32_t)d[pos + 3] << 24;
    pos += 4;
    return true;
  }
  bool tag(const char* t) {
    if (!has(4) || std::memcmp(d + pos, t, 4) != 0) return false;
    pos += 4;
    return true;
  }
  // 1 to 4 bytes of 7 bits, high bit set while more follow.
  bool vlq(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(b)) return false;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return true;  // a fifth byte is never read: the value ends after four
  }
  bool skip(uint32_t n) {
    if (!has(n)) return false;
    pos += n;
    return true;
  }
};

}  // namespace

void tbasicmidi::load(bool trimflag) {
  clear();
  tstr8* work = str__new();
  auto& unit = snd__midiunit();
  int64_t songtime = 0;      // µs, the latest time of any track so far
  int64_t lastsounding = 0;  // µs
  bool complete = false;
  int32_t fmt = 0;
  try {
    if (filedata) {
      std::swap(work, filedata);  // the file data buffer is left empty
      filedata->clear();
    }
    const int64_t size = work->len64();
    reader r{work->pbytes(), 0, size};
    bool ok = true;
    if (r.has(4) && std::memcmp(r.d, "RIFF", 4) == 0) {
      uint32_t riffsize = 0;
      r.pos = 4;
      ok = r.le32(riffsize);
      if (ok) r.end = std::min<int64_t>(size, r.pos + (int64_t)riffsize);
      uint32_t datasize = 0;
      ok = ok && r.tag("RMID") && r.tag("data") && r.le32(datasize);
    }
    uint32_t hlen = 0, hfmt = 0, hcount = 0, hdiv = 0;
    ok = ok && r.tag("MThd") && r.be(4, hlen) && hlen == 6 && r.be(2, hfmt) && r.be(2, hcount) && r.be(2, hdiv);
    ok = ok && hfmt <= 2 && hcount > 0 && !(hdiv & 0x8000);
    if (ok) {
      fmt = (int32_t)hfmt;
      const int64_t division = std::max<int64_t>(hdiv, 1);
      int32_t number = 0;
      int32_t done = 0;
      while (done < (int32_t)hcount) {
        if (number >= snd__miditrackmax) {
          complete = true;  // the first 256 tracks are all the store holds
          break;
        }
        uint8_t t[4];
        uint32_t clen = 0;
        if (!r.has(4)) break;
        std::memcpy(t, r.d + r.pos, 4);
        r.pos += 4;
        if (!r.be(4, clen)) break;
        if (std::memcmp(t, "MTrk", 4) != 0 || clen < 1) {
          // Another kind of chunk: passed over whole, and the same track number reads next.
          if (!r.skip(clen)) break;
          continue;
        }
        // A chunk cut short by the end of the data is read as far as it goes, and ends the song.
        const bool cut = r.pos + (int64_t)clen > r.end;
        const int64_t chunkend = std::min<int64_t>(r.end, r.pos + (int64_t)clen);
        reader c{r.d, r.pos, chunkend};
        r.pos = chunkend;

        if (!tracks[number]) tracks[number] = str__new();
        tstr8* buf = tracks[number];
        buf->clear();
        // Records gather here (growing by doubling) and go to the track's buffer in one copy.
        std::vector<uint8_t> recs;
        auto add = [&recs](uint8_t st, uint8_t a, uint8_t b, int64_t at) {
          const size_t n = recs.size();
          recs.resize(n + snd__midieventbytes);
          uint8_t* q = recs.data() + n;
          for (int i = 0; i < 8; ++i) q[i] = (uint8_t)((uint64_t)at >> (8 * i));
          q[8] = st;
          q[9] = a;
          q[10] = b;
          q[11] = 0;
        };
        int64_t tempo = 500000;
        int64_t tick = 0;
        int64_t time = 0;
        uint8_t running = 0;
        size_t seg = 0;  // the tempo-map entry in force at `tick`
        const bool bymap = number > 0 && fmt != 0 && !mapticks.empty();
        for (;;) {
          uint32_t delta = 0;
          if (!c.vlq(delta)) break;
          const int64_t before = time, songbefore = songtime;
          if (!bymap) {
            snd__midiaddtime(time, tempo, division, delta);
          } else {
            // Through the tempo map, one segment at a time.
            int64_t at = tick;
            const int64_t to = tick + delta;
            while (at < to) {
              while (seg < mapticks.size() && mapticks[seg] <= at) ++seg;
              // mapticks[seg - 1] is the last entry at or before `at` (none: the starting tempo).
              const int64_t segtempo = seg > 0 ? maptempos[seg - 1] : 500000;
              const int64_t segend = seg < mapticks.size() ? std::min(to, mapticks[seg]) : to;
              snd__midiaddtime(time, segtempo, division, segend - at);
              at = segend;
            }
          }
          tick += delta;
          songtime = std::max(songtime, time);
          uint8_t status = 0;
          if (!c.byte(status)) break;
          if (status < 0x80) {
            if (!running) continue;  // a data byte with no status to run on: nothing
            --c.pos;
            status = running;
          }
          if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF)) {
            uint8_t a, b;
            if (!c.byte(a) || !c.byte(b)) break;
            add(status, a, b, time);
            lastsounding = std::max(lastsounding, time);
          } else if (status >= 0xC0 && status <= 0xDF) {
            uint8_t a;
            if (!c.byte(a)) break;
            add(status, a, 0, time);
            if (status <= 0xCF) unit.programs[status] = std::min<int32_t>(a, 127);
          } else if (status == 0xF0 || status == 0xF7) {
            // A system-exclusive packet, or a continuation or escape packet: its length is read
            // and its bytes are passed over.
            uint32_t n = 0;
            if (!c.vlq(n) || !c.skip(n)) break;
          } else if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t n = 0;
            if (!c.byte(type) || !c.vlq(n) || !c.has(n)) break;
            const uint8_t* p = c.d + c.pos;
            if (type == 0x05 && lyrictext && lyricindex) {
              const int32_t at = lyrictext->len();
              lyrictext->addbuf(p, n);
              lyricindex->addint((int32_t)std::min<int64_t>(time / 1000, INT32_MAX));
              lyricindex->addint(at);
              lyricindex->addint((int32_t)n);
            } else if (type == 0x51 && number == 0 && n >= 3) {
              tempo = std::max<int64_t>((int64_t)p[0] << 16 | (int64_t)p[1] << 8 | p[2], 1);
              if (fmt != 0) {
                mapticks.push_back(tick);
                maptempos.push_back((int32_t)tempo);
              }
            } else if (type == 0x2F) {
              // The end of the track lies where the last event was: trailing silence is no part
              // of the song.
              add(0xFF, 0x2F, 0, before);
              songtime = songbefore;
              break;
            }
            c.pos += n;
          }
          if (status >= 0x80 && status <= 0xEF) running = status;
        }
        if (!recs.empty() && buf->setlen((int64_t)recs.size())) std::memcpy(buf->pbytes(), recs.data(), recs.size());
        counts[number] = snd__midieventcount(buf);
        trackcount = std::max(trackcount, number + 1);
        ++number;
        if (cut) break;
        ++done;
      }
      if (done == (int32_t)hcount) complete = true;
    }
  } catch (...) {
  }
  try {
    totalbytes = 0;
    totalevents = 0;
    for (int32_t i = 0; i < snd__miditrackmax; ++i) {
      if (tracks[i]) totalbytes += tracks[i]->len64();
      totalevents += counts[i];
    }
    length = (int32_t)std::min<int64_t>(songtime / 1000, INT32_MAX);
    untrimmedlength = length;
    if (trimflag) length = (int32_t)std::min<int64_t>(length, lastsounding / 1000 + 2000);
    trimmed = length != untrimmedlength;
    format = complete ? fmt : 0;
    musictracks = complete ? trackcount - (fmt == 1 ? 1 : 0) : 0;
    filesize = work->len64();
    ++unit.loaded;
  } catch (...) {
  }
  str__free(work);
}
