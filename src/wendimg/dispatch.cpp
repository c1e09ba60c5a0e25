// Image load and save dispatchers, their reader and writer tables, and the file, memory, data-URL and
// number-list front ends.
#include "wendimg/dispatch.h"

#include <algorithm>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendimg/saveoptions.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/sniff.h"
#include "wendroot/b64.h"
#include "wendroot/str.h"
#include "wendroot/str9.h"
#include "wendroot/txt.h"
#include "wendzip/zip.h"

namespace {

// A row pairs a sniffed format code with the function that reads it. The table is fixed at compile
// time with every proc null, and img__setreader fills them in, so a format can be recognised and
// still not load until its reader is registered.
struct treaderrow {
  const char* code;
  // The reset happens in runreader before the proc is checked, so it takes effect even when no
  // reader is registered.
  bool reset;  // the target's record is reset to one cell first
  img__readproc proc;
};

// Every format code the load dispatcher knows. "ICOBEST" is the icon fallback, not a sniffed code.
// "RLE32" is detected but has no row: such data fails with "Task failed" (see rleconv.h).
treaderrow g_readers[] = {
    {"ANI", true, nullptr},   {"BMP", false, nullptr},  {"WMF", false, nullptr},  {"EMF", false, nullptr},
    {"CUR", true, nullptr},   {"DIB", false, nullptr},  {"GIF", true, nullptr},   {"ICO", true, nullptr},
    {"IMG32", true, nullptr}, {"JPG", false, nullptr},  {"PBM", false, nullptr},  {"PGM", false, nullptr},
    {"PIC8", true, nullptr},  {"PNG", true, nullptr},   {"PNM", false, nullptr},  {"PPM", false, nullptr},
    {"RLE6", true, nullptr},  {"RLE8", true, nullptr},  {"SAN", true, nullptr},   {"TEA", true, nullptr},
    {"TEP", true, nullptr},   {"TGA", false, nullptr},  {"TJ32", true, nullptr},  {"XBM", false, nullptr},
    {"ICOBEST", true, nullptr},
};

// How img__save passes the options text: optref hands the writer the caller's own string, so its
// changes reach the caller; optvalue hands it a copy that is thrown away; optnone hands it an
// empty string.
enum toptmode { optnone, optvalue, optref };

struct twriterrow {
  std::vector<std::string> exts;
  toptmode mode;
  img__writeproc proc;
};

// The table is built on the first call, so a writer can be registered from another unit's static
// initialiser. Nothing adds or removes rows afterwards, which keeps the pointers returned by
// writerrow valid.
std::vector<twriterrow>& writers() {
  static std::vector<twriterrow> rows = {
      {{"ani"}, optvalue, nullptr},   {{"bmp", "dib"}, optref, nullptr},
      {{"cur"}, optvalue, nullptr},   {{"gif"}, optvalue, nullptr},
      {{"ico"}, optref, nullptr},     {{"img32"}, optref, nullptr},
      {{"jif", "jpg", "jpeg"}, optref, nullptr}, {{"pic8"}, optnone, nullptr},
      {{"pbm"}, optref, nullptr},     {{"pgm"}, optref, nullptr},
      {{"png"}, optref, nullptr},     {{"ppm"}, optref, nullptr},
      {{"pnm"}, optref, nullptr},     {{"rle6"}, optnone, nullptr},
      {{"rle8"}, optnone, nullptr},   {{"san"}, optnone, nullptr},
      {{"tea"}, optnone, nullptr},    {{"tga"}, optref, nullptr},
      {{"tj32"}, optref, nullptr},    {{"xbm"}, optref, nullptr},
  };
  return rows;
}

// Draws a run-length image onto a 32-bit one for img__save. While it is null, saving any trlebase
// image fails.
img__rlerenderproc g_rlerender = nullptr;

// Loads nested through formats that embed other images stop at this depth.
constexpr int32_t maxloaddepth = 3;
// Kept per thread, so loads running at the same time don't count towards each other's nesting.
thread_local int32_t g_loaddepth = 0;

// The match is exact, including case, unlike writerrow, which lowers the extension first.
treaderrow* readerrow(const std::string& code) {
  for (treaderrow& r : g_readers)
    if (code == r.code) return &r;
  return nullptr;
}

twriterrow* writerrow(const std::string& ext) {
  const std::string e = txt__lower(ext);
  for (twriterrow& r : writers())
    if (std::find(r.exts.begin(), r.exts.end(), e) != r.exts.end()) return &r;
  return nullptr;
}

bool sametext(const std::string& a, const std::string& b) { return txt__lower(a) == txt__lower(b); }

// Frees byte strings the dispatcher made for itself.
struct ttemps {
  // Each entry holds one lock taken by add. The strings die with this object, so pointers obtained
  // through it, such as detect's decoded, must not be used after it goes out of scope.
  std::vector<tstrbase*> list;
  tstrbase* add(tstrbase* s) {
    if (s) {
      s->lock();
      list.push_back(s);
    }
    return s;
  }
  ~ttemps() {
    for (tstrbase*& s : list) {
      s->unlock();
      obj__freeandnil(s);
    }
  }
};

tstrbase* newlike(tstrvar s) {
  tstrbase* n = str__newlike(s);
  return n;
}

// Sniffs the buffer; base64 marked "b64:" is decoded (from after the marker) into a new byte string
// kept in temps and sniffed instead. decoded receives that string (nil when there was none).
bool detect(tstrvar buffer, std::string& code, bool& wasbase64, ttemps& temps, tstrbase*& decoded) {
  // A false return can still leave a code behind: data sniffed as something other than an image
  // keeps its code, and img__fromdataex relies on that to spot a zip.
  code.clear();
  wasbase64 = false;
  decoded = nullptr;
  if (!buffer.valid() || str__len64(buffer) <= 0) return false;
  io__sniff2(buffer, code);
  if (code == "B64") {
    tstrbase* d = temps.add(newlike(buffer));
    if (!d) {
      code.clear();
      return false;
    }
    tstrbase* dv = d;
    // Start positions count from 1 here, so 5 is the first character after the four of "b64:".
    b64__decodefrom(buffer, dv, 5);
    wasbase64 = true;
    decoded = d;
    code.clear();
    io__sniff2(dv, code);
    // Only one layer of base64 is unwrapped. Clearing the code makes a second layer look like
    // unknown data to the callers.
    if (code == "B64") {
      code.clear();
      return false;
    }
  }
  int32_t flag = 0;
  return !code.empty() && io__imageexttable(code, flag);
}

bool runreader(const std::string& code, tobjectex* target, tstrvar data, const std::string& hint,
               std::string& error) {
  treaderrow* row = readerrow(code);
  // ICOBEST is refused as a detected code, so its reader runs only through the fallback below,
  // after the CUR or ICO reader has failed.
  if (!row || std::string(row->code) == "ICOBEST") return false;  // a detected code without a reader
  if (row->reset) img__resetcellinfo(target);
  if (!row->proc) return false;
  bool ok = row->proc(target, data, hint, error);
  // The fallback gets the same target and data, and its result replaces the first one. The record
  // is not reset again, so the fallback starts with whatever the first reader left in the target.
  if (!ok && (code == "CUR" || code == "ICO")) {
    treaderrow* best = readerrow("ICOBEST");
    if (best && best->proc) ok = best->proc(target, data, hint, error);
  }
  return ok;
}

}  // namespace

// ---- Registration -------------------------------------------------------------------------------------

bool img__setreader(const std::string& code, img__readproc proc) {
  // Only codes already in the table are accepted; a new format needs a new row. A null proc is
  // allowed and makes loads of that code fail.
  treaderrow* row = readerrow(code);
  if (!row) return false;
  row->proc = proc;
  return true;
}

bool img__setwriter(const std::string& extension, img__writeproc proc) {
  // The proc belongs to the whole row, so registering "jpg" also sets the writer for "jif" and
  // "jpeg".
  twriterrow* row = writerrow(extension);
  if (!row) return false;
  row->proc = proc;
  return true;
}

void img__setrlerender(img__rlerenderproc proc) { g_rlerender = proc; }

img__readproc img__getreader(const std::string& code) {
  treaderrow* row = readerrow(code);
  // Null means either an unknown code or a known one with no reader registered.
  return row ? row->proc : nullptr;
}

img__writeproc img__getwriter(const std::string& extension) {
  twriterrow* row = writerrow(extension);
  return row ? row->proc : nullptr;
}

// ---- Detection ----------------------------------------------------------------------------------------

bool img__detectformat(tstrvar buffer, std::string& code, bool& wasbase64) {
  code.clear();
  wasbase64 = false;
  try {
    str__hold(buffer);
    bool ok = false;
    {
      ttemps temps;
      tstrbase* decoded = nullptr;
      // The inner block frees the decoded string before the buffer is released. Only the code and
      // the base64 flag outlive it.
      ok = detect(buffer, code, wasbase64, temps, decoded);
    }
    str__release(buffer);
    return ok;
  } catch (...) {
    return false;
  }
}

bool img__detect(tstrvar buffer, std::string& code, bool& wasbase64) {
  return img__detectformat(buffer, code, wasbase64);
}

// ---- Loading ------------------------------------------------------------------------------------------

bool img__fromdataex(tobjectex* image, tstrvar buffer, const std::string& hint, bool workcopy, std::string& error) {
  // The text is set before any work and is not cleared on success here, so callers must go by the
  // return value and read error only after false.
  error = "Task failed";
  bool result = false;
  str__hold(buffer);
  ++g_loaddepth;
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (buffer.valid() && img__getinfo(image, bits, w, h)) {
      // The counter has already been raised, so the outermost load runs at depth 1, two nested
      // levels may follow at 2 and 3, and a load at depth 4 is refused.
      if (g_loaddepth > maxloaddepth) {
        error = "Data corrupt";
      } else {
        ttemps temps;
        std::string code;
        bool wasb64 = false;
        tstrbase* decoded = nullptr;
        tstrbase* data = nullptr;
        bool found = detect(buffer, code, wasb64, temps, decoded);
        bool stop = false;
        if (found) {
          // This is null when the buffer was not base64; datavar then falls back to the buffer
          // itself.
          data = decoded;
        } else if (sametext(code, "zip")) {
          // The zip may itself have arrived as base64, in which case the decoded string is
          // unpacked. Unpacking works in place, so it is done on a copy and the caller's buffer
          // keeps its bytes.
          tstrvar src = decoded ? tstrvar(decoded) : buffer;
          tstrbase* copy = temps.add(newlike(src));
          tstrbase* cv = copy;
          if (!copy || !str__add(cv, src) || !zip__decompress(cv, img__maxinflate)) {
            error = "Data corrupt";
            stop = true;
          } else {
            // This second call overwrites code with the format found inside the zip, which is what
            // picks the reader. The content may be base64 again, hence the choice of data below. A
            // zip within a zip is not opened and ends as "Unknown format".
            found = detect(cv, code, wasb64, temps, decoded);
            data = decoded ? decoded : copy;
            if (!found) {
              error = "Unknown format";
              stop = true;
            }
          }
        } else {
          error = "Unknown format";
          stop = true;
        }
        if (!stop) {
          tstrbase* dv = data;
          tstrvar datavar = data ? tstrvar(dv) : buffer;
          if (workcopy) {
            // The reader works on a scratch image of the same depth and size that starts with the
            // current pixels. Pixels and animation record are copied back only on success, so a
            // failed read does not leave a half-read picture in image.
            trawimage* copy = img__newraw(bits, w, h);
            if (copy) {
              img__copyinto(image, copy);
              result = runreader(code, copy, datavar, hint, error);
              if (result) {
                img__copyinto(copy, image);
                img__copyaniminfo(copy, image);
              }
              obj__freeandnil(copy);
            } else {
              error = "Out of memory";
            }
          } else {
            result = runreader(code, image, datavar, hint, error);
          }
        }
      }
    }
  } catch (...) {
    result = false;
  }
  // This runs after failure as well as success, so an image is not left with a zero cell size, and
  // it has its own try so that trouble here can't change the result or skip the cleanup below.
  try {
    if (img__isimage(image)) {
      tanimationinformation& ai = img__animinfo(image);
      if (ai.cellwidth == 0 || ai.cellheight == 0) img__resetcellinfo(image);
    }
  } catch (...) {
  }
  // Every path reaches this point because exceptions are caught above. An early return added
  // before it would leave the depth raised and make later loads on this thread fail.
  --g_loaddepth;
  str__release(buffer);
  return result;
}

bool img__fromdata(tobjectex* image, tstrvar buffer, std::string& error) {
  return img__fromdataex(image, buffer, std::string(), false, error);
}

bool img__fromfileex(tobjectex* image, const std::string& filename, const std::string& hint, bool workcopy,
                     std::string& error) {
  error = "Task failed";
  tstr9* buf = nullptr;
  bool result = false;
  try {
    buf = str__new9();
    if (buf) {
      buf->lock();
      // When the file can't be read, error holds whatever io__loadfile put there, and the
      // dispatcher is not called.
      if (io__loadfile(filename, buf, error)) result = img__fromdataex(image, buf, hint, workcopy, error);
      buf->unlock();
    }
  } catch (...) {
    result = false;
  }
  obj__freeandnil(buf);
  return result;
}

bool img__fromfile(tobjectex* image, const std::string& filename, std::string& error) {
  return img__fromfileex(image, filename, std::string(), false, error);
}

bool img__frommemory(tobjectex* image, const void* address, int64_t length, std::string& error) {
  error = "Task failed";
  tstr8* buf = nullptr;
  bool result = false;
  try {
    buf = str__new();
    // A length of zero or less skips the address check and passes on an empty buffer, which detect
    // then rejects. A null address with a positive length fails here.
    if (buf && (length <= 0 || (address && str__addbuf(buf, address, length)))) {
      buf->lock();
      result = img__fromdata(image, buf, error);
      buf->unlock();
    }
  } catch (...) {
    result = false;
  }
  obj__freeandnil(buf);
  return result;
}

bool img__fromdataurl(tobjectex* image, tstrvar buffer) {
  bool result = false;
  str__hold(buffer);
  try {
    const int64_t len = str__len64(buffer);
    if (img__isdrawable(image) && buffer.valid() && len >= 2) {
      // Only the first 100 bytes are searched for the comma that ends the URL header.
      const std::string head = str__gettext(buffer, 0, std::min<int64_t>(100, len));
      const size_t comma = head.find(',');
      // The comma's index counts from 0 and the decoder's start from 1, so adding 2 lands just
      // after the comma. In "data:image/png;base64,iVBO" the comma is at index 21 and decoding
      // starts at 23. Without a comma the whole buffer is decoded.
      const int64_t start = comma == std::string::npos ? 1 : static_cast<int64_t>(comma) + 2;
      // Source and destination are the same buffer, so the caller's text is replaced by the
      // decoded bytes.
      if (b64__decodefrom(buffer, buffer, start)) {
        std::string error;
        result = img__fromdata(image, buffer, error);
      }
    }
  } catch (...) {
    result = false;
  }
  str__release(buffer);
  return result;
}

bool img__numberstobytes(const std::string& text, std::string& bytes) {
  bytes.clear();
  // Holds the number being read, with -1 for none, so that an empty field adds no byte while a
  // real 0 does.
  int32_t pending = -1;  // none
  int32_t round = 0, square = 0;
  auto append = [&]() {
    // Values over 255 are dropped, not clipped: "[12,300,7]" gives the two bytes 12 and 7.
    if (pending >= 0 && pending <= 255) bytes += static_cast<char>(pending);
  };
  for (char c : text) {
    // Tabs and line breaks are skipped without ending the number, so "12" and "3" on two lines
    // read as 123.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= '0' && c <= '9') {
      const int32_t d = c - '0';
      // Only 0..255 is ever used: a long digit run saturates instead of growing.
      pending = pending < 0 ? d : std::min(pending * 10 + d, 256);
    } else if (c == ',') {
      append();
      pending = -1;
    } else if (c == ')' || c == ']') {
      append();
    } else if (c == '(' || c == '[') {
      // An opening bracket discards everything before it, so leading text such as a variable name
      // or a type with digits in it adds no bytes. Each kind may open once: "([" is accepted, but
      // a second "(" fails, and bytes may then hold part of a list.
      int32_t& seen = c == '(' ? round : square;
      if (++seen > 1) return false;
      bytes.clear();
      pending = -1;
    } else {
      pending = -1;
    }
  }
  return true;
}

bool img__fromnumbers(tobjectex* image, tstrvar buffer) {
  bool result = false;
  str__hold(buffer);
  tstr8* data = nullptr;
  try {
    if (img__isdrawable(image) && buffer.valid() && str__len64(buffer) >= 2) {
      std::string bytes;
      // The parsed bytes go through the normal loader, so the list must spell out a complete image
      // file, not bare pixels.
      if (img__numberstobytes(str__text(buffer), bytes)) {
        data = str__new();
        if (data && str__addbuf(data, bytes.data(), static_cast<int64_t>(bytes.size()))) {
          data->lock();
          std::string error;
          result = img__fromdata(image, data, error);
          data->unlock();
        }
      }
    }
  } catch (...) {
    result = false;
  }
  obj__freeandnil(data);
  str__release(buffer);
  return result;
}

// ---- Saving -------------------------------------------------------------------------------------------

bool img__save(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& options,
               std::string& error) {
  error = "Task failed";
  bool result = false;
  str__hold(buffer);
  tbasicimage* rendered = nullptr;
  tbasicimage* cell = nullptr;
  try {
    const std::string ext = txt__lower(io__extordefault(extension, extension, false));
    tobjectex* source = image;
    bool ok = buffer.valid() && image != nullptr;
    if (ok && dynamic_cast<trlebase*>(image)) {
      // The 1 by 1 size is only a starting point; the render hook receives this image to fill.
      rendered = img__new32(1, 1);
      ok = rendered && g_rlerender && g_rlerender(image, rendered);
      source = rendered;
    }
    if (ok && img__isimage(source)) {
      const tanimationinformation& ai = img__animinfo(source);
      // These formats receive the whole strip of cells. For any other extension an animated image
      // is cut down to its first cell, unless the option below asks for the full strip.
      const bool stripformat = ext == "img32" || ext == "tj32" || ext == "ani" || ext == "gif" || ext == "san";
      if (ai.count > 1 && !stripformat && !img__opthas(options, "nonanimatedformatssaveimagestrip")) {
        tarea area{};
        ok = img__cellarea(source, 0, area);
        // Area edges are inclusive, so a cell from 0 to 31 is 32 wide.
        const int32_t cw = area.right - area.left + 1, ch = area.bottom - area.top + 1;
        if (ok) cell = img__new32(cw, ch);
        // The size is checked because the draw call that follows assumes a target of exactly one
        // cell.
        ok = ok && cell && img__width(cell) == cw && img__height(cell) == ch &&
             img__draw(area__make(0, 0, cw - 1, ch - 1), area, 0, 0, cw, ch, source, cell);
        if (ok) {
          // The copied record still carries the strip's cell count, so it is set to 1 to match the
          // single cell in the new image.
          img__copyaniminfo(source, cell);
          img__animinfo(cell).count = 1;
          source = cell;
        }
      }
    }
    // An extension without a row, or a row without a writer, leaves result false and the error at
    // "Task failed".
    twriterrow* row = ok ? writerrow(ext) : nullptr;
    if (row && row->proc) {
      if (row->mode == optref) {
        result = row->proc(source, buffer, options, error);
      } else {
        std::string copy = row->mode == optvalue ? options : std::string();
        result = row->proc(source, buffer, copy, error);
      }
    }
  } catch (...) {
    result = false;
  }
  // The source pointer may refer to either temporary, so they are freed only after the writer has
  // returned. The caller's image is not freed here.
  obj__freeandnil(cell);
  obj__freeandnil(rendered);
  str__release(buffer);
  return result;
}

bool img__todataex(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& options,
                   std::string& error) {
  return img__save(image, buffer, extension, options, error);
}

bool img__todata(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& error) {
  std::string options;
  return img__save(image, buffer, extension, options, error);
}

bool img__tofileex(tobjectex* image, const std::string& filename, const std::string& extension,
                   std::string& options, std::string& error) {
  error = "Task failed";
  bool result = false;
  tstr8* buf8 = nullptr;
  tstr9* buf9 = nullptr;
  try {
    // The file name is stored in the caller's own options, where the writer can read it, and it
    // stays there after the call.
    img__optsettext(options, "info.filename", {filename}, options);
    // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a 32-bit signed
    // integer holds.
    const int64_t pixels = int64_t(img__width(image)) * img__height(image);
    if (img__opthas(options, "use.str9") || pixels > img__str9pixels) {
      buf9 = str__new9();
      if (buf9) {
        buf9->lock();
        // The file is touched only after the save has succeeded, so a failed encode leaves an
        // existing file as it was.
        result = img__save(image, buf9, extension, options, error) && io__writefile(filename, buf9, error);
        buf9->unlock();
      }
    } else {
      buf8 = str__new();
      if (buf8) {
        buf8->lock();
        result = img__save(image, buf8, extension, options, error) && io__writefile(filename, buf8, error);
        buf8->unlock();
      }
    }
  } catch (...) {
    result = false;
  }
  obj__freeandnil(buf8);
  obj__freeandnil(buf9);
  return result;
}

bool img__tofileopt(tobjectex* image, const std::string& filename, const std::string& extension,
                    const std::string& options, std::string& error) {
  // Works on a copy, so neither the stored file name nor a writer's changes reach the caller; use
  // img__tofileex to get them back.
  std::string o = options;
  return img__tofileex(image, filename, extension, o, error);
}

bool img__tofile(tobjectex* image, const std::string& filename, const std::string& extension, std::string& error) {
  std::string o;
  return img__tofileex(image, filename, extension, o, error);
}
