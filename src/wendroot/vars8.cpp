/*
 * Keeps named settings as packed entries in one byte buffer and converts them to and from a
 * line-based text form. An entry is a 4-byte name length, a 4-byte value length, an 8-byte key
 * made from the name, then the name and value bytes. Reads go through locate, which uses an index
 * from key to buffer offset; the index counts as current only while its recorded length equals the
 * buffer's. Writes go through put, which appends the new entry, removes the old one and corrects
 * the index. The typed getters and setters are text conversions on top, and fromtext feeds each
 * parsed pair to put.
 */
#include "wendroot/vars8.h"

#include "wendroot/hash.h"
#include "wendroot/lines.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"

namespace {

// Low byte first whatever the processor's order, and with no alignment need, since entries start
// at any offset. Bytes 5, 1, 0, 0 give 5 + 256 = 261.
int32_t vars__rd32(const uint8_t* p) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
  return static_cast<int32_t>(v);
}

int64_t vars__rd64(const uint8_t* p) {
  uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
  return static_cast<int64_t>(v);
}

// The counterpart of the two readers above: low byte first, so the entry layout depends on all
// three agreeing.
void vars__wr(std::string& out, uint64_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// put stores this value in the entry and locate searches by it, so changing the formula makes
// entries already in a buffer impossible to find.
int64_t vars__key(const std::string& name) { return txt__hash64(name) * 10000; }

bool vars__isbreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The text form

void vars__writeentry(std::string& out, const std::string& name, const std::string& value) {
  // A name that begins with ':' or holds a line break can never be read back; written out it would
  // only add lines that change other settings, so such an entry is left out of the text.
  if (name.empty() || name[0] == ':' || name.find_first_of("\r\n") != std::string::npos) return;
  out += name;
  out += ": ";
  // The first line of the value goes beside the name. A value "a", CR, LF, "b" under the name x is
  // written as "x: a" and then ":rn b".
  size_t i = 0;
  const size_t n = value.size();
  while (i < n && !vars__isbreak(value[i])) ++i;
  out.append(value, 0, i);
  out += '\n';
  // Continuation lines: the run of break bytes spelled as letters, a blank, the text after them.
  while (i < n) {
    out += ':';
    while (i < n && vars__isbreak(value[i])) out += value[i++] == '\r' ? 'r' : 'n';
    // Written even when no text follows. A value that ends in a line feed gives ":n " with its
    // blank, exactly the three bytes the reader asks of a continuation line.
    out += ' ';
    const size_t start = i;
    while (i < n && !vars__isbreak(value[i])) ++i;
    out.append(value, start, i - start);
    out += '\n';
  }
}

void vars__readtext(const std::string& text, bool lenient,
                    const std::function<void(const std::string&, const std::string&)>& store) {
  std::string pname, pvalue;  // the pair read last, stored once its continuation lines are in
  bool pending = false;
  // A pair is handed over only when the next pair, an empty line or the end shows that its value
  // is complete.
  auto flush = [&]() {
    if (pending) store(pname, pvalue);
    pending = false;
  };
  const int32_t n = static_cast<int32_t>(text.size() > 2147483647u ? 2147483647u : text.size());
  int32_t pos = 1;
  std::string line;
  while (txt__nextline(text, line, n, pos)) {
    if (line.empty()) {
      // An empty line closes the pair, so a continuation line after it has nothing to extend and
      // is dropped.
      flush();
      continue;
    }
    // A continuation line: ':' + letters r/n + ' ' + text, added to the pair read just before.
    if (line[0] == ':' && line.size() >= 3 && (line[1] == 'r' || line[1] == 'n')) {
      size_t k = 1;
      std::string breaks;
      while (k < line.size() && (line[k] == 'r' || line[k] == 'n')) breaks += line[k++] == 'r' ? '\r' : '\n';
      // Without the blank after the letters the line falls through to the ordinary rules, where
      // its empty name makes it store nothing.
      if (k < line.size() && line[k] == ' ') {
        if (pending) {
          pvalue += breaks;
          pvalue.append(line, k + 1, std::string::npos);
        }
        continue;
      }
    }
    flush();
    // Only the first colon separates, so "time: 10:30" gives the name "time" and the value
    // "10:30".
    const size_t c = line.find(':');
    std::string name, value;
    if (c == std::string::npos) {
      // The strict form wants a colon followed by a blank or the line end. The lenient form also
      // takes a bare name, with trailing blanks cut and an empty value, and "size:12" as "size"
      // with "12".
      if (!lenient) continue;
      size_t e = line.size();
      while (e > 0 && line[e - 1] == ' ') --e;
      if (e == 0) continue;
      name = line.substr(0, e);
    } else if (c + 1 == line.size()) {
      name = line.substr(0, c);
    } else if (line[c + 1] == ' ') {
      name = line.substr(0, c);
      value = line.substr(c + 2);
    } else {
      if (!lenient) continue;
      name = line.substr(0, c);
      value = line.substr(c + 1);
    }
    if (name.empty()) continue;  // a line that begins with ':' stores nothing
    pname = std::move(name);
    pvalue = std::move(value);
    pending = true;
  }
  // The last pair has no following line to push it out.
  flush();
}

// ---------------------------------------------------------------------------------------------
// tvars8

void tvars8::create() {
  if (classis("tvars8")) track__add(track__vars8, 1);
  core = str__new();
  lenient = true;
}

void tvars8::destroy() {
  // A second call stops here, so the buffer is not freed twice and the object is not counted down
  // twice.
  if (destroyed_) return;
  destroyed_ = true;
  const bool mine = classis("tvars8");
  if (core) str__free(core);
  if (mine) track__add(track__vars8, -1);
  tobjectex::destroy();
}

tvars8* vars__new(int32_t /*location*/) { return obj__make<tvars8>(); }
tvars8* vars__newalt() { return obj__make<tvars8>(); }

void tvars8::clear() {
  if (core) core->clear();
  // Needed although the length usually changes: a buffer refilled to its earlier length would make
  // the old offsets look current.
  indexdrop();
}

void tvars8::indexdrop() {
  index_.clear();
  // No buffer has this length, so the next indexready rebuilds the index.
  indexedlen_ = -1;
}

// Compares lengths as a cheap sign of change. An edit that keeps the length is not noticed here,
// which is why locate checks each offset against the buffer.
bool tvars8::indexready() {
  if (!core) return false;
  const int64_t len = core->len64();
  if (indexedlen_ == len) return true;
  // The buffer changed behind the index (or the index is new): read the keys off the entries.
  index_.clear();
  // Stays -1 during the walk, so an index left half built by a failed allocation is not taken for
  // complete.
  indexedlen_ = -1;
  int32_t pos = 0, nl, vl, sz;
  // Each entry is at least 16 bytes, so the walk moves on every time. It ends at the first offset
  // where no whole entry fits.
  while (entryat(pos, nl, vl, sz)) {
    index_.emplace(vars__rd64(core->data + pos + 8), pos);
    pos += sz;
  }
  indexedlen_ = len;
  return true;
}

bool tvars8::entryat(int32_t offset, int32_t& namelen, int32_t& valuelen, int32_t& size) const {
  namelen = valuelen = size = 0;
  if (!core || offset < 0) return false;
  const int64_t len = core->len64();
  // The 16 header bytes must fit before they are read. With a length of 16, offset 0 passes and
  // offset 1 does not.
  if (static_cast<int64_t>(offset) + 15 >= len || !core->data) return false;
  const uint8_t* p = core->data + offset;
  int32_t nl = vars__rd32(p), vl = vars__rd32(p + 4);
  if (nl < 0) nl = 0;
  if (vl < 0) vl = 0;
  // Summed in 64 bits because two large lengths from a damaged buffer could overflow 32. A 4-byte
  // name with a 3-byte value gives 23.
  const int64_t sz = 16 + static_cast<int64_t>(nl) + vl;
  if (offset + sz > len) return false;  // an entry never reaches past the buffer
  namelen = nl;
  valuelen = vl;
  size = static_cast<int32_t>(sz);
  return true;
}

bool tvars8::locate(const std::string& name, int32_t& offset, int32_t& namelen, int32_t& valuelen, int32_t& size) {
  offset = namelen = valuelen = size = 0;
  try {
    if (!core || !core->data || name.empty()) return false;
    const int64_t key = vars__key(name);
    // Among entries of the same key the first in the buffer counts, as a walk from the start finds.
    int32_t best = -1, bnl = 0, bvl = 0, bsz = 0;
    // The first round trusts the index. If it met outdated offsets and found nothing, the index is
    // dropped and the second round searches a rebuilt one; without outdated offsets there is no
    // second round.
    for (int round = 0; round < 2 && best < 0; ++round) {
      if (!indexready()) return false;
      bool stale = false;
      auto range = index_.equal_range(key);
      for (auto it = range.first; it != range.second; ++it) {
        const int32_t pos = it->second;
        int32_t nl, vl, sz;
        if (best >= 0 && pos > best) continue;
        const uint8_t* p = core->data + pos;
        if (!entryat(pos, nl, vl, sz) || vars__rd64(p + 8) != key) {
          stale = true;  // the buffer was changed behind the index
          continue;
        }
        // Different names may share a key, so the name itself decides, ignoring ASCII case.
        if (static_cast<size_t>(nl) == name.size() &&
            txt__equalnocase(std::string(reinterpret_cast<const char*>(p + 16), nl), name)) {
          best = pos;
          bnl = nl;
          bvl = vl;
          bsz = sz;
        }
      }
      if (!stale) break;
      if (best < 0) indexdrop();
    }
    if (best >= 0) {
      offset = best;
      namelen = bnl;
      valuelen = bvl;
      size = bsz;
      return true;
    }
  } catch (...) {
  }
  offset = namelen = valuelen = size = 0;
  return false;
}

// Start with pos 0 and pass it back unchanged: after a 23-byte entry at 0 it is 23. At the end it
// stays put and the result is false. Changing settings during a walk moves entries and makes pos
// unreliable.
bool tvars8::nextentry(int32_t& pos, int32_t& offset, int32_t& namelen, int32_t& valuelen, int32_t& size) {
  offset = namelen = valuelen = size = 0;
  if (pos < 0) pos = 0;
  int32_t nl, vl, sz;
  if (!entryat(pos, nl, vl, sz)) return false;
  offset = pos;
  namelen = nl;
  valuelen = vl;
  size = sz;
  pos += sz;
  return true;
}

bool tvars8::nextname(int32_t& pos, std::string& name) {
  name.clear();
  int32_t offset, nl, vl, sz;
  if (!nextentry(pos, offset, nl, vl, sz)) return false;
  try {
    name.assign(reinterpret_cast<const char*>(core->data + offset + 16), nl);
  } catch (...) {
    name.clear();
  }
  // True even if the name could not be copied, so a walk goes on past that entry with an empty
  // name.
  return true;
}

bool tvars8::exists(const std::string& name) {
  int32_t o, n, v, s;
  return locate(name, o, n, v, s);
}

std::string tvars8::gettext(const std::string& name) {
  int32_t o, n, v, s;
  if (!locate(name, o, n, v, s)) return std::string();
  try {
    // The value starts after the 16 header bytes and the name.
    return std::string(reinterpret_cast<const char*>(core->data + o + 16 + n), v);
  } catch (...) {
    return std::string();
  }
}

std::string tvars8::gettextdef(const std::string& name, const std::string& def) {
  // The default stands in only for a missing name; a setting stored with an empty value returns
  // that empty text.
  return exists(name) ? gettext(name) : def;
}

int32_t tvars8::getint(const std::string& name) { return num__texttoint(gettext(name)); }

void tvars8::setint(const std::string& name, int32_t value) { put(name, num__inttotext(value)); }

int32_t tvars8::getintdef(const std::string& name, int32_t def) { return exists(name) ? getint(name) : def; }

int64_t tvars8::getint64(const std::string& name) { return num__texttoint64(gettext(name)); }

// Kept within the range limit, which is all the text form reads back.
void tvars8::setint64(const std::string& name, int64_t value) { put(name, num__int64totext(num__clamp64range(value))); }

bool tvars8::getbool(const std::string& name) { return getint(name) != 0; }

void tvars8::setbool(const std::string& name, bool value) { put(name, value ? "1" : "0"); }

bool tvars8::getbooldef(const std::string& name, bool def) { return exists(name) ? getbool(name) : def; }

void tvars8::put(const std::string& name, const std::string& value) {
  try {
    if (name.empty() || !core) return;
    const int64_t total = 16 + static_cast<int64_t>(name.size()) + static_cast<int64_t>(value.size());
    // A setting that would push the buffer past the limit is ignored and the old value stays. The
    // old entry's size is not credited, since both exist side by side for a moment.
    if (core->len64() + total > str__maxlen) return;
    std::string entry;
    entry.reserve(static_cast<size_t>(total));
    vars__wr(entry, static_cast<uint32_t>(name.size()), 4);
    vars__wr(entry, static_cast<uint32_t>(value.size()), 4);
    vars__wr(entry, static_cast<uint64_t>(vars__key(name)), 8);
    entry += name;
    entry += value;
    int32_t o, n, v, s;
    // Must run before the append, so that it finds the old entry and not the new one. The offset
    // stays valid because the append only adds at the end.
    const bool had = locate(name, o, n, v, s);
    // Append first, then drop the old entry: a buffer that cannot grow keeps the old setting.
    const int64_t before = core->len64();
    if (!core->addbuf(entry.data(), total) || core->len64() != before + total) {
      // Cuts off a partly appended entry, which would otherwise spoil the walk at the end of the
      // buffer.
      if (core->len64() > before) core->setlen(before);
      return;
    }
    // The index is extended only if it described the whole buffer before the append. Otherwise it
    // keeps its old length and is rebuilt at the next lookup.
    const bool indexed = indexedlen_ == before;
    if (indexed) {
      index_.emplace(vars__key(name), static_cast<int32_t>(before));
      indexedlen_ = before + total;
    }
    if (had) {
      // Removing the old entry after appending means a changed setting moves to the end of the
      // order in which entries are walked and written.
      core->del(o, s);
      if (indexed && core->len64() == before + total - s) {
        // The entries after the old one moved down by its size.
        const int64_t key = vars__key(name);
        // With an old 23-byte entry at 0 and the new one at 50, the offset 0 is erased and 50
        // becomes 27. Offsets before the old entry keep their value.
        for (auto it = index_.begin(); it != index_.end();) {
          if (it->second == o && it->first == key) {
            it = index_.erase(it);
            continue;
          }
          if (it->second > o) it->second -= s;
          ++it;
        }
        indexedlen_ = core->len64();
      } else {
        // The offsets can no longer be corrected with certainty, so the next lookup reads them
        // afresh.
        indexdrop();
      }
    }
  } catch (...) {
    // An exception may have left the index half corrected, so it is discarded.
    indexdrop();
  }
}

// Collects the whole text in a string first and copies it to the buffer in one step. A writer that
// adds nothing yields an empty buffer, not null.
tstr8* vars__newtext(const std::function<void(std::string&)>& write) {
  tstr8* out = str__newtemp();
  if (!out) return nullptr;
  try {
    std::string text;
    write(text);
    if (!text.empty() && (!out->addbuf(text.data(), static_cast<int64_t>(text.size())) ||
                          out->len64() != static_cast<int64_t>(text.size())))
      str__free(out);
  } catch (...) {
    str__free(out);
  }
  return out;
}

tstr8* tvars8::astext() {
  return vars__newtext([this](std::string& text) {
    int32_t pos = 0, offset, nl, vl, sz;
    // Entries come out in buffer order, and the walk ends at the first one that does not fit the
    // buffer.
    while (nextentry(pos, offset, nl, vl, sz)) {
      const char* p = reinterpret_cast<const char*>(core->data + offset + 16);
      vars__writeentry(text, std::string(p, nl), std::string(p + nl, vl));
    }
  });
}

void tvars8::fromtext(tstrvar source) {
  // The old settings go before the source is looked at, so a null source leaves the object empty.
  clear();
  tstrbase* src = source.str();
  if (!src || src == core) return;
  str__hold(source);
  try {
    const std::string text = src->text();
    // Each pair goes through put, so when a name is repeated in the text the later line replaces
    // the earlier one.
    vars__readtext(text, lenient, [this](const std::string& n, const std::string& v) { put(n, v); });
  } catch (...) {
  }
  // Reached after a failure too, because the catch above swallows it, so each hold is matched by a
  // release.
  str__release(source);
}
