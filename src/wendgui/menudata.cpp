// Menu data: building, finishing and reading the item records.
#include "wendgui/menudata.h"

#include <cstring>

#include "wendroot/str8.h"

namespace {

// The two tags differ only in the case of the third byte, and that decides what a buffer accepts:
// gui__menuadd wants the first, gui__menucount and gui__menuread the second, so a finished buffer
// takes no more records.
const char kbuilding[4] = {'m', 'e', 'N', '2'};
const char kfinished[4] = {'m', 'e', 'n', '2'};

// The length is tested before the bytes are compared, so a null or short buffer gives false
// without a read past its end.
bool hasheader(tstr8* b, const char* h) {
  return b && b->len64() >= 4 && b->data && std::memcmp(b->data, h, 4) == 0;
}

void putint(std::string& s, int32_t v) {
  uint32_t u = (uint32_t)v;
  for (int k = 0; k < 4; ++k) s.push_back((char)((u >> (8 * k)) & 0xFF));
}

void putchunk(std::string& s, const std::string& t) {
  putint(s, (int32_t)t.size());
  s += t;
}

int32_t readint(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// A bounded reader over the buffer: every read checks its position against the length.
struct reader {
  const uint8_t* data;
  int64_t len;
  int64_t pos;
  bool int32(int32_t& v) {
    // The negative test matters because gui__menuread sets pos from an offset stored in the
    // buffer.
    if (pos < 0 || pos + 4 > len) return false;
    v = readint(data + pos);
    pos += 4;
    return true;
  }
  bool chunk(std::string& out) {
    int32_t n = 0;
    if (!int32(n)) return false;
    // A negative count reads as an empty chunk. The sum below is 64-bit, so a huge count fails the
    // length test rather than wrapping round.
    if (n < 0) n = 0;
    if (pos + n > len) return false;
    out.assign((const char*)data + pos, (size_t)n);
    pos += n;
    return true;
  }
};

}  // namespace

void gui__menustart(tstr8* buffer) {
  try {
    if (!buffer) return;
    // The explicit length is needed because kbuilding has no terminating zero.
    buffer->settext(std::string(kbuilding, 4));
  } catch (...) {
  }
}

bool gui__menuadd(tstr8* buffer, int32_t image, int32_t secondimage, const std::string& caption,
                  const std::string& hint, const std::string& code, int32_t value, int32_t shortcut, int32_t level,
                  bool marked, bool enabled, bool heading, bool separator) {
  try {
    if (!hasheader(buffer, kbuilding)) return false;
    // A separator without a caption adds no record, so it doesn't change the count. With only the
    // tag present there is no flag to set, and the call still succeeds. A separator with a caption
    // becomes a normal record below.
    if (separator && caption.empty()) {
      // Marks the record before as followed by a separator: its flag is the buffer's last byte.
      if (buffer->len64() > 4) buffer->data[buffer->len64() - 1] = 1;
      return true;
    }
    std::string rec;
    putint(rec, image);
    putint(rec, secondimage);
    putchunk(rec, caption);
    putchunk(rec, hint);
    putchunk(rec, code);
    // The count of the flags chunk: three int32 and four single bytes, 12 + 4. The separator byte
    // must stay last, since a later bare separator sets the buffer's final byte.
    putint(rec, 16);
    putint(rec, value);
    putint(rec, shortcut);
    putint(rec, level < 0 ? 0 : level);
    rec.push_back(marked ? 1 : 0);
    rec.push_back(enabled ? 1 : 0);
    rec.push_back(heading ? 1 : 0);
    rec.push_back(separator ? 1 : 0);
    std::string entry;
    // The size counts its own four bytes, so adding it to a record's start gives the next one.
    // With three empty texts rec is 8 + 12 + 4 + 16 = 40 bytes, and 44 is stored.
    putint(entry, (int32_t)rec.size() + 4);
    entry += rec;
    return buffer->addtext(entry);
  } catch (...) {
    return false;
  }
}

bool gui__menuheading(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint) {
  return gui__menuadd(buffer, image, gui__menunone, caption, hint, "", 0, gui__menunoshortcut, 0, false, true, true,
                      false);
}

bool gui__menuitemvalue(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                        const std::string& code, int32_t value, bool enabled) {
  return gui__menuadd(buffer, image, gui__menunone, caption, hint, code, value, gui__menunoshortcut, 0, false,
                      enabled, false, false);
}

bool gui__menuitem(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                   const std::string& code, int32_t value, int32_t shortcut, bool enabled) {
  return gui__menuadd(buffer, image, gui__menunone, caption, hint, code, value, shortcut, 0, false, enabled, false,
                      false);
}

bool gui__menuitemmarked(tstr8* buffer, int32_t image, const std::string& caption, const std::string& hint,
                         const std::string& code, int32_t value, int32_t shortcut, bool marked, bool enabled) {
  return gui__menuadd(buffer, image, gui__menunone, caption, hint, code, value, shortcut, 0, marked, enabled,
                      false, false);
}

bool gui__menuitemalt(tstr8* buffer, int32_t image, int32_t secondimage, const std::string& caption,
                      const std::string& hint, const std::string& code, int32_t value, int32_t shortcut,
                      bool enabled) {
  return gui__menuadd(buffer, image, secondimage, caption, hint, code, value, shortcut, 0, false, enabled, false,
                      false);
}

bool gui__menuseparator(tstr8* buffer) {
  // The empty caption sends this down the short path in gui__menuadd, where only the separator
  // flag counts.
  return gui__menuadd(buffer, 0, gui__menunone, "", "", "", 0, gui__menunoshortcut, 0, false, false, false, true);
}

bool gui__menufinish(tstr8* buffer) {
  try {
    if (!buffer || buffer->len64() <= 0) return false;
    // Finishing twice is harmless: the second call leaves the buffer as it is.
    if (hasheader(buffer, kfinished)) return true;
    if (!hasheader(buffer, kbuilding)) return false;
    // d points into the buffer's own bytes, so the result is built in a separate string and stored
    // only once complete.
    const uint8_t* d = buffer->data;
    int64_t len = buffer->len64();
    std::string table;
    int32_t count = 0;
    int64_t pos = 4;
    while (len - pos >= 4) {
      int32_t size = readint(d + pos);
      // A size of zero or less would stall the walk or turn it back, so it ends the list.
      if (size <= 0) break;
      // Offsets count from 1 at the first record: pos 4 gives 1, and the record after one of 44
      // bytes gives 45.
      putint(table, (int32_t)(pos - 4 + 1));
      ++count;
      pos += size;
    }
    std::string out(kfinished, 4);
    putint(out, count);
    out += table;
    out.append((const char*)d + 4, (size_t)(len - 4));
    return buffer->settext(out);
  } catch (...) {
    return false;
  }
}

int32_t gui__menucount(tstr8* buffer) {
  try {
    if (!hasheader(buffer, kfinished) || buffer->len64() < 8) return 0;
    int32_t n = readint(buffer->data + 4);
    return n < 0 ? 0 : n;
  } catch (...) {
    return 0;
  }
}

bool gui__menuread(tstr8* buffer, int32_t index, int32_t& image, int32_t& secondimage, std::string& caption,
                   std::string& hint, std::string& code, int32_t& value, int32_t& shortcut, int32_t& level,
                   bool& marked, bool& enabled, bool& heading, bool& separator) {
  // Outputs get their defaults before any check, so a refused index leaves no old values behind.
  image = 0;
  secondimage = gui__menunone;
  caption.clear();
  hint.clear();
  code.clear();
  value = 0;
  shortcut = gui__menunoshortcut;
  level = 0;
  marked = enabled = heading = separator = false;
  try {
    if (!buffer || buffer->len64() < 8 || !hasheader(buffer, kfinished)) return false;
    int32_t count = gui__menucount(buffer);
    if (index < 0 || index >= count) return false;
    reader r{buffer->data, buffer->len64(), 8 + 4 * (int64_t)index};
    int32_t offset = 0;
    if (!r.int32(offset)) return false;
    // Takes off the 1 and skips the tag, count and table. With two items and offset 45 for index
    // 1, that is 45 - 1 + 8 + 8 = 60: 16 bytes of front matter, then the first record's 44.
    r.pos = (int64_t)offset - 1 + 8 + 4 * (int64_t)count;
    // The size is read only to step over it; the reader's limit is the end of the whole buffer.
    int32_t size = 0;
    if (!r.int32(size)) return false;
    if (!r.int32(image) || !r.int32(secondimage) || !r.chunk(caption) || !r.chunk(hint) || !r.chunk(code))
      return false;
    std::string flags;
    if (!r.chunk(flags)) return false;
    // A short flags chunk is accepted: what it lacks reads as 0 and false.
    flags.resize(16, '\0');
    const uint8_t* f = (const uint8_t*)flags.data();
    value = readint(f);
    shortcut = readint(f + 4);
    level = readint(f + 8);
    if (level < 0) level = 0;
    // Only a byte of exactly 1 counts as true.
    marked = f[12] == 1;
    enabled = f[13] == 1;
    heading = f[14] == 1;
    separator = f[15] == 1;
    return true;
  } catch (...) {
    return false;
  }
}

bool gui__menureaditem(tstr8* buffer, int32_t index, tmenuitem& m) {
  // The fields go in as the output references, so m is reset even when the read fails.
  return gui__menuread(buffer, index, m.image, m.secondimage, m.caption, m.hint, m.code, m.value, m.shortcut,
                       m.level, m.marked, m.enabled, m.heading, m.separator);
}
