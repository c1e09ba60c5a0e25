// The file-list table engine and its wrappers.
#include "wendio/filelist.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "wendio/paths.h"
#include "wendroot/txt.h"

namespace {

// The cells are packed without padding: length at 0 (4 bytes), kind at 4 (1), value at 5 (4), size
// at 9 (8), date-time at 17 (8), name length at 25 (4), so the name starts at 29. doadd writes
// these offsets, and io__filelistentry, io__filelistkind and io__filelistindex read them back, so
// a change to one must reach all of them.
constexpr int64_t kentryhead = 29;  // length, kind, value, size, date-time, name length

int32_t clampi(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, hi)); }

// Little-endian cells, read only when wholly below the limit.
bool rd32(const tstr8* t, int64_t pos, int64_t limit, int32_t& v) {
  // A refused read leaves `v` as it was, so callers either test the result or set `v` first. The
  // position is 64-bit, so adding 4 to an offset near the 32-bit limit cannot wrap past the test.
  if (pos < 0 || pos + 4 > limit || pos + 4 > t->len64()) return false;
  const uint8_t* p = t->data + pos;
  v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  return true;
}
bool rd64(const tstr8* t, int64_t pos, int64_t limit, int64_t& v) {
  if (pos < 0 || pos + 8 > limit || pos + 8 > t->len64()) return false;
  uint64_t r = 0;
  // Goes from the highest byte down, so the byte at `pos` ends up lowest.
  for (int i = 7; i >= 0; --i) r = (r << 8) | t->data[pos + i];
  v = static_cast<int64_t>(r);
  return true;
}
void put32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
void put64(uint8_t* p, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
// Header cells are read through the same bounds check, with 24 as the limit. A cell that cannot be
// read gives 0, which for the index offset at 20 means no index yet.
int32_t hdr(const tstr8* t, int64_t pos) {
  int32_t v = 0;
  rd32(t, pos, io__flheader, v);
  return v;
}
// Only the first letter tells the two states apart: 'F' while entries are being added, 'f' once
// doend has finished the table.
bool hasmagic(const tstr8* t, char first) {
  return t->len64() >= 4 && t->data[0] == static_cast<uint8_t>(first) && t->data[1] == 'l' && t->data[2] == 't' &&
         t->data[3] == '1';
}

// Pads on the left with zeros so that text order equals number order among numbers of that width;
// a longer number is kept whole, not cut.
std::string padnum(uint64_t v, size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Leaves a table of 24 bytes with used length 24, all counts 0 and index offset 0. The first entry
// therefore lands at offset 24.
bool doinit(tstr8* t) {
  if (!t->setlen(io__flheader)) return false;
  std::memset(t->data, 0, io__flheader);
  std::memcpy(t->data, "Flt1", 4);
  put32(t->data + 4, io__flheader);
  return true;
}

// Writes one entry at the used length, then moves the used length and bumps one counter. `kind`
// and `size` are references and come back as stored: kind within 0..5, size not below 0. An 8-byte
// name with no text makes a 37-byte entry, so the first add moves the used length from 24 to 61.
bool doadd(tstr8* t, int32_t& kind, int32_t value, int64_t& size, int64_t datetime, const std::string& name,
           const std::string& text) {
  if (t->len64() < io__flheader) return false;
  kind = clampi(kind, 0, 5);
  if (size < 0) size = 0;
  const int64_t elen = kentryhead + static_cast<int64_t>(name.size()) + static_cast<int64_t>(text.size());
  const int64_t used = io__filelistused(t);
  // The header and the index keep lengths and offsets in 32-bit cells, so the table must stay
  // within INT32_MAX as well as the string limit. The test comes before any write, so a refused
  // entry changes neither the counts nor the used length.
  if (used < io__flheader || used + elen > str__maxlen || used + elen > INT32_MAX) return false;
  // Grows by the entry plus the 500,000-byte lead, so most adds find room already there and do not
  // resize. Until doend cuts it off, the buffer is longer than its used length, and bytes past
  // that length are not entries.
  if (t->len64() < used + elen && !t->setlen(std::min<int64_t>(used + elen + io__fllead, str__maxlen))) return false;
  // Taken after the resize, because setlen may move the buffer.
  uint8_t* p = t->data + used;
  put32(p, static_cast<int32_t>(elen));
  p[4] = static_cast<uint8_t>(kind);
  put32(p + 5, value);
  put64(p + 9, size);
  put64(p + 17, datetime);
  put32(p + 25, static_cast<int32_t>(name.size()));
  if (!name.empty()) std::memcpy(p + 29, name.data(), name.size());
  if (!text.empty()) std::memcpy(p + 29 + name.size(), text.data(), text.size());
  io__filelistsetused(t, used + elen);
  // Picks the header counter: crumbs and headings at 8, folders and places at 12, files at 16.
  // Kind 5 has no counter and gives -1.
  const int64_t cell = kind == 0 || kind == 4 ? 8 : kind == 1 || kind == 3 ? 12 : kind == 2 ? 16 : -1;
  // A negative counter restarts from 0, and the sum is made in 64 bits and capped, so the counter
  // cannot wrap below 0.
  if (cell > 0) put32(t->data + cell, static_cast<int32_t>(std::min<int64_t>(std::max(hdr(t, cell), 0) + 1LL, INT32_MAX)));
  return true;
}

bool doend(tstr8* t, int32_t sortcode) {
  if (t->len64() < io__flheader) return false;
  // Ending a finished table again succeeds without sorting it, whatever the sort code; another
  // order is asked for through the "sort" command.
  if (hasmagic(t, 'f')) return true;
  if (!hasmagic(t, 'F')) return false;
  const int64_t used = io__filelistused(t);
  // Cuts off the lead kept while adding, so that the content ends with the last entry and the
  // index can follow it directly.
  if (used < io__flheader || !t->setlen(used)) return false;
  t->data[0] = 'f';
  return io__filelistindex(t, sortcode);
}

bool doget(tstr8* t, int32_t index, int32_t& kind, int32_t& value, int64_t& size, int64_t& datetime,
           std::string& name, std::string& text) {
  if (t->len64() < io__flheader) return false;
  const int64_t used = io__filelistused(t);
  const int64_t ioff = hdr(t, 20);
  // The offset stays 0 until an index has been written, so rows cannot be fetched by number before
  // then.
  if (ioff <= 0) return false;
  int32_t c0, c1, c2, n;
  io__filelistcounts(t, c0, c1, c2, n);
  // `index` is a display position, not the order of adding; the index cell at that position gives
  // the entry's byte offset.
  if (index < 0 || index >= n) return false;
  int32_t off = 0;
  // Bounding the read by the used length refuses a row that the counters promise but the index
  // does not hold, as happens when the walk stopped early at a damaged entry.
  if (!rd32(t, ioff + 4 * static_cast<int64_t>(index), used, off)) return false;
  return io__filelistentry(t, off, used, kind, value, size, datetime, name, text);
}

// One entry as the index sees it; `name` points into the table, which does not move while the
// index is built.
struct walked {
  int32_t offset;
  int32_t kind;
  std::string_view name;
  uint64_t size;  // never below 0
  int64_t datetime;
  size_t keyat = 0, keylen = 0;  // the sort key's place in the keys text of the whole index
  std::string_view key;
  uint64_t pre = 0;  // eight bytes of the key as one number (see sortby)
};

// The natural key of a name (see io__sortkey) appended to `key`. Letters compare without case, so
// a name needs no lowering first.
void appendsortkey(std::string_view name, std::string& key) {
  // Per byte: 0 a digit, else the key bytes it stands for (one letter, or "-" and a punctuation
  // number of three digits).
  struct classes {
    // Built on first use and then shared by every call. Each byte has four output cells, though a
    // letter fills only the first.
    char out[256][4];
    uint8_t len[256];
    classes() {
      static const char* const punct = ".!#$%&()@[]^_'{}~+=`-";
      for (int c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9') {
          len[c] = 0;
        } else if (c >= 'a' && c <= 'z') {
          // Lower-case letters map to upper case, which is what makes the compare ignore case.
          // Bytes from 127 up stand for themselves, so UTF-8 text is ordered by its bytes.
          out[c][0] = static_cast<char>(c - 32);
          len[c] = 1;
        } else if ((c >= 'A' && c <= 'Z') || c >= 127) {
          out[c][0] = static_cast<char>(c);
          len[c] = 1;
        } else {
          // Zero is kept away from strchr, which would otherwise find the string's own terminator.
          // The code is the place in `punct`: '.' gives "-000" and '-' gives "-020", while a space
          // or another unlisted byte gives "-021".
          const char* f = c ? std::strchr(punct, c) : nullptr;
          const int code = f ? static_cast<int>(f - punct) : 21;
          out[c][0] = '-';
          out[c][1] = '0';
          out[c][2] = static_cast<char>('0' + code / 10);
          out[c][3] = static_cast<char>('0' + code % 10);
          len[c] = 4;
        }
      }
    }
  };
  static const classes k;
  // A digit run grows to at least 16 digits, anything else to at most four bytes.
  const size_t at = key.size();
  // Sixteen bytes per name byte is the worst case, a lone digit. Writing through a raw pointer
  // below relies on this room; the last resize cuts off what was not used.
  key.resize(at + name.size() * 16);
  char* o = key.data() + at;
  size_t i = 0;
  while (i < name.size()) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (k.len[c] == 0) {
      size_t j = i;
      while (j < name.size() && name[j] >= '0' && name[j] <= '9') ++j;
      const size_t run = j - i;
      // Padding makes digit runs compare as numbers: "Track 2" becomes "TRACK-0210000000000000002"
      // and sorts before "Track 10", which ends in "0000000000000010". A run of 16 or more digits
      // is copied unchanged.
      if (run < 16) {
        std::memset(o, '0', 16 - run);
        o += 16 - run;
      }
      std::memcpy(o, name.data() + i, run);
      o += run;
      i = j;
      continue;
    }
    // Copies four bytes whatever the length and then steps on by the real length; the next write
    // or the final resize removes the surplus. The 16 bytes reserved per name byte keep this
    // inside the buffer even for the last letter.
    std::memcpy(o, k.out[c], 4);
    o += k.len[c];
    ++i;
  }
  key.resize(static_cast<size_t>(o - key.data()));
}

void appendlower(std::string_view name, std::string& out) {
  // `out` holds the keys of earlier rows too, so lowering starts at the old end. Only A to Z
  // change.
  const size_t at = out.size();
  out.append(name);
  for (size_t i = at; i < out.size(); ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
}

// Stable orders so that equal keys keep the order added. By size the key is the lowered name and
// the size comes first: the same order as the zero-padded size in front of the name. A group that
// already stands in the order asked is left as it is.
void sortby(std::vector<walked*>& v, bool ascending, bool bysize) {
  if (v.size() < 2) return;
  // Most keys of one listing share a long start ("TRACK-0210000..."): the eight bytes after the
  // part all share, as one number, settle most comparisons without reading the texts.
  size_t common = v[0]->key.size();
  // `common` can only shrink. The memcmp passes a key that still shares the whole stretch;
  // otherwise the count restarts from the first byte and stops at the first difference or at the
  // end of the shorter key.
  for (const walked* w : v) {
    const std::string_view a = v[0]->key, b = w->key;
    if (b.size() >= common && std::memcmp(a.data(), b.data(), common) == 0) continue;
    size_t i = 0;
    while (i < common && i < b.size() && a[i] == b[i]) ++i;
    common = i;
  }
  for (walked* w : v) {
    uint64_t k = 0;
    // The earlier byte takes the higher place, so comparing the numbers equals comparing the bytes
    // unsigned. With "SONG" shared, "SONGA" gives 41 hex followed by seven zero bytes, below
    // "SONGB" with 42. A key that has ended counts as zeros.
    for (size_t i = common; i < common + 8; ++i) k = (k << 8) | (i < w->key.size() ? static_cast<uint8_t>(w->key[i]) : 0u);
    w->pre = k;
  }
  auto less = [bysize](const walked* a, const walked* b) {
    if (bysize && a->size != b->size) return a->size < b->size;
    if (a->pre != b->pre) return a->pre < b->pre;
    // Needed when the eight bytes tie: the keys may differ further on, or one may have ended where
    // the other holds real zero bytes.
    return a->key < b->key;
  };
  // Swaps the arguments instead of negating `less`, since a negated test would call equal rows
  // ordered both ways and break the sort's contract. Equal rows thus keep the order added in
  // descending sorts too.
  auto more = [&less](const walked* a, const walked* b) { return less(b, a); };
  if (ascending) {
    if (!std::is_sorted(v.begin(), v.end(), less)) std::stable_sort(v.begin(), v.end(), less);
  } else {
    if (!std::is_sorted(v.begin(), v.end(), more)) std::stable_sort(v.begin(), v.end(), more);
  }
}

}  // namespace

// ---- Engine steps ------------------------------------------------------------------------------

int64_t io__filelistused(tstr8* t) {
  // A used length below 24 from a damaged header is passed on as it stands, so callers that need a
  // whole header test for it.
  if (!t || t->len64() < io__flheader) return 0;
  return std::clamp<int64_t>(hdr(t, 4), 0, t->len64());
}

void io__filelistsetused(tstr8* t, int64_t used) {
  if (!t || t->len64() < io__flheader) return;
  put32(t->data + 4, clampi(used, io__flheader, INT32_MAX));
}

void io__filelistcounts(tstr8* t, int32_t& crumbs, int32_t& folders, int32_t& files, int32_t& total) {
  crumbs = folders = files = total = 0;
  if (!t || t->len64() < io__flheader) return;
  crumbs = std::max(hdr(t, 8), 0);
  folders = std::max(hdr(t, 12), 0);
  files = std::max(hdr(t, 16), 0);
  // Added in 64 bits and then capped, since three large counters could overflow 32 bits.
  total = clampi(static_cast<int64_t>(crumbs) + folders + files, 0, INT32_MAX);
}

int32_t io__filelistkind(tstr8* t, int64_t offset, int64_t limit) {
  // Checks only that the 29 fixed bytes fit; the entry's own length is not looked at.
  if (!t || offset < io__flheader || offset + kentryhead > std::min(limit, t->len64())) return -1;
  return std::min<int32_t>(t->data[offset + 4], 5);
}

bool io__filelistentry(tstr8* t, int64_t offset, int64_t limit, int32_t& kind, int32_t& value, int64_t& size,
                       int64_t& datetime, std::string& name, std::string& text) {
  if (!t) return false;
  limit = std::min(limit, t->len64());
  if (offset < io__flheader || offset + kentryhead > limit) return false;
  int32_t elen = 0, nlen = 0;
  // The length must cover the fixed part and end within the limit. With the name length tested
  // next, name and text are both proven to lie inside the entry before any output is set.
  if (!rd32(t, offset, limit, elen) || elen < kentryhead || offset + elen > limit) return false;
  if (!rd32(t, offset + 25, limit, nlen) || nlen < 0 || kentryhead + static_cast<int64_t>(nlen) > elen) return false;
  kind = std::min<int32_t>(t->data[offset + 4], 5);
  rd32(t, offset + 5, limit, value);
  rd64(t, offset + 9, limit, size);
  rd64(t, offset + 17, limit, datetime);
  const char* p = reinterpret_cast<const char*>(t->data + offset + kentryhead);
  name.assign(p, static_cast<size_t>(nlen));
  // The text has no length cell of its own: it is what remains after the fixed part and the name.
  // A 40-byte entry with an 8-byte name has 3 bytes of text.
  text.assign(p + nlen, static_cast<size_t>(elen - kentryhead - nlen));
  return true;
}

// Works in three steps: walk the entries into `all`, arrange pointers to them in `order`, then
// write their offsets right after the last entry. The entries themselves do not move, so a table
// can be sorted again with any code.
bool io__filelistindex(tstr8* t, int32_t sortcode) {
  if (!t || t->len64() < io__flheader) return false;
  const int64_t used = io__filelistused(t);
  int64_t limit = used;
  const int64_t oldindex = hdr(t, 20);
  // On a second sort the old index sits between the entries and the used length. Stopping at its
  // offset keeps index cells from being read as entries.
  if (oldindex >= io__flheader && oldindex <= used) limit = oldindex;
  int32_t c0, c1, c2, n;
  io__filelistcounts(t, c0, c1, c2, n);
  // Every entry takes at least 29 bytes, so a damaged count cannot ask for more slots than fit.
  const int64_t cap = std::min<int64_t>(n, (limit - io__flheader) / kentryhead + 1);
  // The lists below point at elements of this vector, so it must not grow once the walk is over.
  std::vector<walked> all;
  all.reserve(static_cast<size_t>(std::max<int64_t>(cap, 0)));
  int64_t pos = io__flheader;
  while (static_cast<int64_t>(all.size()) < cap && pos + 4 <= limit) {
    int32_t elen = 0;
    rd32(t, pos, limit, elen);
    // A length below 29 would stall or misplace the walk, and one past the limit would leave the
    // table. The walk ends here and the rows found so far are still indexed.
    if (elen < kentryhead || pos + elen > limit) break;
    walked w{static_cast<int32_t>(pos), std::min<int32_t>(t->data[pos + 4], 5), {}, 0, 0, 0, 0, {}, 0};
    // A name length that does not fit its entry leaves the row nameless, sized 0 and undated.
    int32_t nlen = 0;
    rd32(t, pos + 25, limit, nlen);
    if (nlen >= 0 && kentryhead + static_cast<int64_t>(nlen) <= elen) {
      int64_t size = 0;
      rd64(t, pos + 9, limit, size);
      rd64(t, pos + 17, limit, w.datetime);
      w.size = static_cast<uint64_t>(std::max<int64_t>(size, 0));
      w.name = std::string_view(reinterpret_cast<const char*>(t->data + pos + kentryhead), static_cast<size_t>(nlen));
    }
    all.push_back(std::move(w));
    pos += elen;
  }
  // The end of the last good entry, where the new index starts and so overwrites the old one.
  const int64_t end = pos;

  std::vector<walked*> order;
  order.reserve(all.size());
  const int32_t code = std::clamp(sortcode, 0, 9);
  if (code == 4) {
    for (auto& w : all) order.push_back(&w);
  } else if (code == 9) {
    // Reversing the order added keeps crumbs, places and headings on top in their own order; only
    // the other rows are turned round.
    for (auto& w : all)
      if (w.kind == 0 || w.kind == 3 || w.kind == 4) order.push_back(&w);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (!(it->kind == 0 || it->kind == 3 || it->kind == 4)) order.push_back(&*it);
  } else {
    // Every key goes into one text, so the keys cost no allocation each.
    std::string keys;
    std::vector<walked*> folders, files, other;
    for (auto& w : all) {
      // Positions are stored instead of views because `keys` may move as it grows. The views are
      // made after the loop, when the text is complete.
      const size_t at = keys.size();
      if (w.kind == 0 || w.kind == 3 || w.kind == 4) {
        order.push_back(&w);
      } else if (w.kind == 1) {
        appendsortkey(w.name, keys);
        folders.push_back(&w);
      } else if (w.kind == 2) {
        // Codes 5 to 8 build the same keys as 0 to 3; only the direction passed to sortby differs.
        switch (code % 5) {
          case 0: appendsortkey(w.name, keys); break;
          case 1: appendlower(w.name, keys); break;
          case 2:
            // The packed number cannot serve as a key because it holds the day above the month: 31
            // January packs higher than 1 February of the same year. The name after the bar
            // settles equal dates.
            keys += io__datetimekey(w.datetime);
            keys += '|';
            appendlower(w.name, keys);
            break;
          default:
            keys += io__ext(std::string(w.name), true);
            keys += '|';
            appendlower(w.name, keys);
            break;
        }
        files.push_back(&w);
      } else {
        other.push_back(&w);
      }
      w.keyat = at;
      w.keylen = keys.size() - at;
    }
    for (auto& w : all) w.key = std::string_view(keys.data() + w.keyat, w.keylen);
    // Folders are ordered by name under every code handled here and turn round only for code 5, so
    // sorting files by size, date or type leaves the folders from A to Z.
    sortby(folders, code != 5, false);
    sortby(files, code < 5, code % 5 == 1);
    order.insert(order.end(), folders.begin(), folders.end());
    order.insert(order.end(), files.begin(), files.end());
    order.insert(order.end(), other.begin(), other.end());
  }

  const int64_t newused = end + 4 * static_cast<int64_t>(order.size());
  // setlen may move the buffer and leave the name views dangling, so only the stored offsets are
  // used after it.
  if (newused > INT32_MAX || !t->setlen(newused)) return false;
  for (size_t i = 0; i < order.size(); ++i) put32(t->data + end + 4 * static_cast<int64_t>(i), order[i]->offset);
  // Set after the offsets are in place; the used length then grows to take in the index, which
  // doget relies on for its bounds.
  put32(t->data + 20, static_cast<int32_t>(end));
  io__filelistsetused(t, newused);
  return true;
}

std::string io__datetimekey(int64_t datetime) {
  // Unpacking clamps each part, so even an undated row (0) gives a full key, "00000101000000". 5
  // March 2024 at 14:07:09 gives "20240305140709".
  int32_t y, mo, d, h, mi, s;
  io__unpackdatetime(y, mo, d, datetime, h, mi, s);
  return padnum(static_cast<uint64_t>(y), 4) + padnum(static_cast<uint64_t>(mo), 2) + padnum(static_cast<uint64_t>(d), 2) +
         padnum(static_cast<uint64_t>(h), 2) + padnum(static_cast<uint64_t>(mi), 2) + padnum(static_cast<uint64_t>(s), 2);
}

std::string io__sortkey(const std::string& name) {
  std::string key;
  appendsortkey(name, key);
  return key;
}

int64_t io__packdatetime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  year = std::clamp(year, 0, 50000);
  month = std::clamp(month, 1, 12);
  day = std::clamp(day, 1, 31);
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
  second = std::clamp(second, 0, 59);
  const int64_t secs = hour * 3600 + minute * 60 + second;
  // Month needs 13 steps and day 32, and 32 * 13 = 416. The largest day and month give 31 * 13 +
  // 12 = 415, so they do not spill into the year. 5 March 2024 gives 2024 * 416 + 65 + 3 = 842052;
  // 14:07:09 gives 50829 in the low half.
  const int64_t date = static_cast<int64_t>(year) * 416 + day * 13 + month;
  return static_cast<int64_t>(static_cast<uint64_t>(date) << 32 | static_cast<uint64_t>(secs));
}

bool io__unpackdatetime(int32_t& year, int32_t& month, int32_t& day, int64_t datetime, int32_t& hour,
                        int32_t& minute, int32_t& second) {
  // Both halves are taken as signed 32-bit values, so damaged data can give negative parts, which
  // the clamps below raise to their lowest allowed values.
  const int64_t secs = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(datetime)));
  const int64_t date = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(datetime) >> 32));
  const int64_t h = secs / 3600;
  const int64_t mi = (secs - h * 3600) / 60;
  const int64_t s = secs - h * 3600 - mi * 60;
  // Undoes the packing by division: 842052 / 416 is 2024 with 68 left, 68 / 13 is day 5, and the 3
  // left over is the month.
  const int64_t y = date / 416;
  const int64_t d = (date - y * 416) / 13;
  const int64_t mo = date - y * 416 - d * 13;
  year = clampi(y, 0, 50000);
  month = clampi(mo, 1, 12);
  day = clampi(d, 1, 31);
  hour = clampi(h, 0, 23);
  minute = clampi(mi, 0, 59);
  second = clampi(s, 0, 59);
  return true;
}

// ---- The engine --------------------------------------------------------------------------------

namespace {

// Runs `step` on the table held for the while; false when the table cannot be held or the step
// fails or throws.
template <class F>
bool ontable(tstrvar table, F step) {
  // The table must be held while `step` uses the raw pointer. Exceptions from the step, such as a
  // failed allocation, are caught here so that the release below still runs.
  bool ok = false;
  bool held = false;
  try {
    held = str__hold(table);
    tstr8* t = held ? table.s8() : nullptr;
    if (t) ok = step(t);
  } catch (...) {
    ok = false;
  }
  if (held) {
    // Has its own catch so that a throwing release neither escapes nor changes the result already
    // reached.
    try {
      str__release(table);
    } catch (...) {
    }
  }
  return ok;
}

}  // namespace

bool io__filelistcmd(tstrvar table, const std::string& command, int32_t index, int32_t& kind, int32_t& value,
                     int32_t& folders, int32_t& files, int32_t& total, int64_t& size, int64_t& datetime,
                     std::string& name, std::string& text) {
  const bool ok = ontable(table, [&](tstr8* t) {
    bool ok = false;
    {
      // Lowered inside the step so that a throw here also ends as a plain failure with cleared
      // outputs.
      const std::string cmd = txt__lower(command);
      if (cmd == "init") {
        ok = doinit(t);
      } else if (cmd == "add") {
        // The only command that takes all its fields as input; `kind` and `size` come back as
        // doadd stored them.
        ok = doadd(t, kind, value, size, datetime, name, text);
      } else if (cmd == "end") {
        ok = doend(t, kind);
      } else if (cmd == "sort") {
        ok = t->len64() >= io__flheader && io__filelistindex(t, kind);
      } else if (cmd == "info") {
        if (t->len64() >= io__flheader) {
          io__filelistcounts(t, kind, folders, files, total);
          ok = true;
        }
      } else if (cmd == "get") {
        ok = doget(t, index, kind, value, size, datetime, name, text);
      }
    }
    return ok;
  });
  // Covers an unknown command too, as `ok` then stays false. The inputs are the same variables, so
  // a failed "end" or "sort" also clears the sort code passed in `kind`.
  if (!ok) {
    kind = value = folders = files = total = 0;
    size = datetime = 0;
    name.clear();
    text.clear();
  }
  return ok;
}

// ---- Wrappers ----------------------------------------------------------------------------------

namespace {
// Zeroed and empty by default, so a wrapper sets only the fields its command reads.
struct outs {
  int32_t kind = 0, value = 0, folders = 0, files = 0, total = 0;
  int64_t size = 0, datetime = 0;
  std::string name, text;
};

// Runs one table command with every field of `o` as its in/out values.
bool runcmd(tstrvar table, const char* cmd, int32_t index, outs& o) {
  return io__filelistcmd(table, cmd, index, o.kind, o.value, o.folders, o.files, o.total, o.size, o.datetime, o.name,
                         o.text);
}
}  // namespace

bool io__filelistinit(tstrvar table) {
  try {
    outs o;
    // The catch here covers what ontable cannot: building the command text and the arguments
    // before the engine is entered.
    return runcmd(table, "init", 0, o);
  } catch (...) {
    return false;
  }
}

bool io__filelistadd(tstrvar table, int32_t kind, int32_t value, int64_t size, int32_t year, int32_t month,
                     int32_t day, int32_t hour, int32_t minute, int32_t second, const std::string& name,
                     const std::string& text) {
  // Straight to the add step: a listing adds every entry, and the command form would copy each.
  const int64_t datetime = io__packdatetime(year, month, day, hour, minute, second);
  // `kind` and `size` are copies here, so the clamping in doadd does not reach the caller. A throw
  // inside the step is turned into false by ontable.
  return ontable(table, [&](tstr8* t) { return doadd(t, kind, value, size, datetime, name, text); });
}

bool io__filelistend(tstrvar table, int32_t sortcode) {
  try {
    outs o;
    o.kind = sortcode;
    return runcmd(table, "end", 0, o);
  } catch (...) {
    return false;
  }
}

bool io__filelistresort(tstrvar table, int32_t sortcode) {
  try {
    outs o;
    o.kind = sortcode;
    return runcmd(table, "sort", 0, o);
  } catch (...) {
    return false;
  }
}

bool io__filelistinfo(tstrvar table, int32_t& crumbs, int32_t& folders, int32_t& files, int32_t& total) {
  crumbs = folders = files = total = 0;
  try {
    outs o;
    const bool ok = runcmd(table, "info", 0, o);
    // "info" returns the count of crumbs and headings in the kind field. After a failure the
    // engine has zeroed these fields, so copying them without a test is fine.
    crumbs = o.kind;
    folders = o.folders;
    files = o.files;
    total = o.total;
    return ok;
  } catch (...) {
    crumbs = folders = files = total = 0;
    return false;
  }
}

namespace {
// One row by index, with its packed date; every field cleared when there is none.
bool getrow(tstrvar table, int32_t index, int32_t& kind, int32_t& value, int64_t& size, int64_t& datetime,
            std::string& name, std::string& text) {
  try {
    outs o;
    const bool ok = runcmd(table, "get", index, o);
    kind = o.kind;
    value = o.value;
    size = o.size;
    datetime = o.datetime;
    // Moved out of the local record, which spares a second copy of the strings doget has filled.
    name = std::move(o.name);
    text = std::move(o.text);
    return ok;
  } catch (...) {
    kind = value = 0;
    size = datetime = 0;
    name.clear();
    text.clear();
    return false;
  }
}
}  // namespace

bool io__filelistget(tstrvar table, int32_t index, int32_t& kind, int32_t& value, int64_t& size, std::string& name,
                     std::string& text) {
  int64_t datetime = 0;
  return getrow(table, index, kind, value, size, datetime, name, text);
}

bool io__filelistgetx(tstrvar table, int32_t index, int32_t& kind, int32_t& value, int64_t& size, int32_t& year,
                      int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                      std::string& name, std::string& text) {
  // The date reported when the row cannot be read is 1 January 2000 at midnight. An existing row
  // with a packed date of 0 gives year 0 instead.
  year = 2000;
  month = day = 1;
  hour = minute = second = 0;
  int64_t datetime = 0;
  const bool ok = getrow(table, index, kind, value, size, datetime, name, text);
  if (ok) io__unpackdatetime(year, month, day, datetime, hour, minute, second);
  return ok;
}
