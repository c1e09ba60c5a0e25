// Image save options: parsing and building option texts, and the per-extension catalogue.
#include "wendimg/saveoptions.h"

#include <algorithm>

#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendroot/lines.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/txt.h"

// Option texts are searched by img__optparse, on which the presence tests and the typed getters
// rest: img__opttext picks one value or the default, and the number and boolean getters convert
// that text. The building functions join items in the same form, some at the front and some at the
// end, which decides whether they win over an existing item. The catalogue picks a preset row for
// a file extension and remembers its index in a small text file in the settings folder. Two global
// switches, looked at on each call, can turn the catalogue off.
bool img__saveoptionsoff = false;
std::string img__saveoptionsmasks;

namespace {

// Only A to Z change, so the comparison does not depend on the locale and bytes above 127 must
// match exactly.
char lowerc(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool sametext(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerc(a[i]) != lowerc(b[i])) return false;
  return true;
}

bool beginswith(const std::string& text, const std::string& start) {
  if (start.size() > text.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (lowerc(text[i]) != lowerc(start[i])) return false;
  return true;
}

// Splits at the first ":"; a ":" that is the last character stays with the key.
void splitkey(const std::string& item, std::string& key, std::string& rest) {
  // "limitsize64:50000" gives the key "limitsize64" and the rest "50000". Later colons stay in the
  // rest and are split by img__optparse.
  const size_t p = item.find(':');
  if (p == std::string::npos || p + 1 == item.size()) {
    key = item;
    rest.clear();
  } else {
    key = item.substr(0, p);
    rest = item.substr(p + 1);
  }
}

}  // namespace

bool img__optparse(const std::string& options, const std::string& name, std::vector<std::string>& values,
                   int32_t n) {
  try {
    // Any negative count becomes -1, which makes the list empty and turns the call into a plain
    // presence test.
    if (n < 0) n = -1;
    // Sized before the early returns, so the list has its n + 1 entries even when the name is not
    // found.
    values.assign(static_cast<size_t>(n + 1), std::string());
    if (name.empty()) return true;
    if (options.empty()) return false;
    std::string wantkey, wantvalue;
    {
      const size_t p = name.find(':');
      if (p == std::string::npos) {
        wantkey = name;
      } else {
        wantkey = name.substr(0, p);
        wantvalue = name.substr(p + 1);
      }
    }
    // Visit items from the last to the first.
    size_t end = options.size();
    while (true) {
      // The search starts at end - 1, which would wrap around for 0, hence the test. In "a:1|a:2"
      // the first pass finds the bar at 3 and looks at "a:2"; the second would look at "a:1".
      const size_t bar = end == 0 ? std::string::npos : options.rfind('|', end - 1);
      const size_t start = bar == std::string::npos ? 0 : bar + 1;
      // Two bars in a row, or a bar at either end, leave an empty item, which is passed over.
      if (end > start) {
        std::string key, rest;
        splitkey(options.substr(start, end - start), key, rest);
        if (sametext(key, wantkey)) {
          // The last item with the key decides alone. With "quality:best|quality:low", asking for
          // "quality:best" gives false, and the earlier item is not tried.
          if (!beginswith(rest, wantvalue)) return false;
          std::string v = rest.substr(wantvalue.size());
          // The wanted part is cut off together with its colon, so numbering starts after it:
          // asking "size:10" of "size:10:20" puts "20" in entry 0.
          if (!wantvalue.empty() && !v.empty() && v[0] == ':') v.erase(0, 1);
          int32_t idx = 0;
          size_t from = 0;
          // Values beyond entry n are dropped: with n = 0, "10:20" gives only "10". An empty value
          // in the middle keeps its place, so "1::3" fills entries 0 and 2.
          while (!v.empty() && idx <= n) {
            size_t c = v.find(':', from);
            // A colon at the very end does not start another value but stays in the last one:
            // "1:2:" gives "1" and "2:".
            if (c == std::string::npos || c + 1 == v.size()) {
              values[static_cast<size_t>(idx)] = v.substr(from);
              break;
            }
            values[static_cast<size_t>(idx)] = v.substr(from, c - from);
            ++idx;
            from = c + 1;
          }
          return true;
        }
      }
      if (bar == std::string::npos) break;
      end = bar;
    }
    return false;
  } catch (...) {
    return false;
  }
}

bool img__optvalues(const std::string& options, const std::string& name, std::vector<std::string>& values,
                    int32_t n) {
  return img__optparse(options, name, values, n);
}

bool img__opthas(const std::string& options, const std::string& name) {
  std::vector<std::string> v;
  return img__optparse(options, name, v, 9);
}

bool img__optpresent(const std::string& options, const std::string& name) { return img__opthas(options, name); }

bool img__optgiven(const std::string& options) {
  size_t start = 0;
  // After the last item the start becomes size + 1, which ends the loop. An empty text takes one
  // pass and gives false.
  while (start <= options.size()) {
    size_t bar = options.find('|', start);
    if (bar == std::string::npos) bar = options.size();
    if (bar > start) {
      std::string key, rest;
      splitkey(options.substr(start, bar - start), key, rest);
      // An item such as ":x" has an empty key and does not count as a choice.
      if (!key.empty() && !beginswith(key, "info.")) return true;
    }
    start = bar + 1;
  }
  return false;
}

bool img__opttext(const std::string& options, const std::string& key, int32_t index, const std::string& def,
                  std::string& text) {
  std::vector<std::string> v;
  const bool present = img__optparse(options, key, v, 9);
  // The result tells only whether the key is there, so a key without a value gives true together
  // with the default. The index is checked first because the list holds exactly entries 0 to 9.
  if (present && index >= 0 && index <= 9 && !v[static_cast<size_t>(index)].empty())
    text = v[static_cast<size_t>(index)];
  else
    text = def;
  return present;
}

bool img__optint(const std::string& options, const std::string& key, int32_t index, int32_t def, int32_t& value) {
  std::string t;
  // The default travels as text, so the default and a found value take the same path through the
  // conversion.
  const bool present = img__opttext(options, key, index, num__inttotext(def), t);
  value = num__texttoint(t);
  return present;
}

bool img__optint64(const std::string& options, const std::string& key, int32_t index, int64_t def,
                   int64_t& value) {
  std::string t;
  // Unlike img__optint, this asks for an empty default and puts def in afterwards, so def is used
  // as it is, without a trip through text.
  const bool present = img__opttext(options, key, index, std::string(), t);
  value = t.empty() ? def : num__texttoint64(t);
  return present;
}

bool img__optbool(const std::string& options, const std::string& key, int32_t index, bool def, bool& value) {
  std::string t;
  const bool present = img__opttext(options, key, index, def ? "1" : "0", t);
  value = num__texttobool(t);
  return present;
}

int32_t img__optintvalue(const std::string& options, const std::string& key, int32_t index, int32_t def) {
  int32_t v = def;
  img__optint(options, key, index, def, v);
  return v;
}

// For callers that do not need to know whether the key was present.
int64_t img__optint64value(const std::string& options, const std::string& key, int32_t index, int64_t def) {
  int64_t v = def;
  img__optint64(options, key, index, def, v);
  return v;
}

void img__optadd(std::string& text, const std::string& item) {
  // The bar is added only between items, so a list built from an empty text has none at its start.
  if (!text.empty()) text += '|';
  text += item;
}

void img__optaddlist(std::string& text, const std::vector<std::string>& items) {
  for (const std::string& item : items)
    if (!item.empty()) img__optadd(text, item);
}

void img__optsettext(const std::string& options, const std::string& key, const std::vector<std::string>& values,
                     std::string& result) {
  if (key.empty()) {
    result = options;
    return;
  }
  std::string item = key;
  for (const std::string& v : values) {
    item += ':';
    for (char c : v)
      if (c != '|' && c != ':') item += c;
  }
  if (!options.empty()) item += '|';
  result = item + options;
}

void img__optsetint(const std::string& options, const std::string& key, const std::vector<int64_t>& values,
                    std::string& result) {
  // Working on a copy lets the caller pass the same string as options and result.
  std::string r = options;
  if (!key.empty()) {
    if (!r.empty()) r += '|';
    r += key;
    // Adding the key "limitsize64" with 50000 to "tga.best" gives "tga.best|limitsize64:50000".
    for (int64_t v : values) r += ":" + std::to_string(v);
  }
  result = r;
}

// ---- Catalogue --------------------------------------------------------------------------------------

namespace {

struct trow {
  std::string caption, help, options;
};

// Expects the extension in lower case and returns no rows for one it does not know. The remembered
// choice is a row's position, so inserting or reordering rows changes what a stored index selects;
// new rows belong at the end.
std::vector<trow> rowsfor(const std::string& ext) {
  std::vector<trow> rows;
  auto opts = [](std::initializer_list<std::string> items) {
    std::string t;
    // Joins the items with bars, so the first call below gives "tga.32bpp|tga.rle".
    img__optaddlist(t, std::vector<std::string>(items));
    return t;
  };
  if (ext == "tga") {
    rows = {{"Default", "Default", ""},
            {"Best", "Best quality", "tga.best"},
            {"32bit Color RLE", "Compressed 32bit color image", opts({"tga.32bpp", "tga.rle"})},
            {"32bit Color", "Uncompressed 32bit color image", opts({"tga.32bpp", "tga.norle"})},
            {"24bit Color RLE", "Compressed 24bit color image", opts({"tga.24bpp", "tga.rle"})},
            {"24bit Color", "Uncompressed 24bit color image", opts({"tga.24bpp", "tga.norle"})},
            {"8bit Grey RLE", "Compressed 8bit greyscale image", opts({"tga.8bpp", "tga.rle"})},
            {"8bit Grey", "Uncompressed 8bit greyscale image", opts({"tga.8bpp", "tga.norle"})}};
  } else if (ext == "jpg" || ext == "jif" || ext == "jpeg" || ext == "tj32") {
    rows = {{"Default", "Default", ""},
            {"Best", "Best image quality", "quality:best"},
            {"High", "High image quality", "quality:high"},
            {"Good", "Good image quality", "quality:good"},
            {"Fair", "Fair image quality", "quality:fair"},
            {"Low", "Low image quality", "quality:low"}};
  } else if (ext == "ppm" || ext == "pgm" || ext == "pbm" || ext == "pnm") {
    const std::string word = ext == "ppm" ? "image" : "Image";
    rows = {{"Default", "Default", ""},
            {"Binary", "Binary " + word + " | Smaller file size than ascii", ext + ".binary"},
            {"Ascii", "Ascii " + word + " | Larger file size than binary but can be edited in a text editor",
             ext + ".ascii"}};
  } else if (ext == "xbm") {
    rows = {
        {"Default",
         "Data Type|Store pixels as 2 char hex blocks with format padding|Largest file size for best compatibility",
         ""},
        {"Smallest",
         "Data Type|Store pixels as 4 char hex blocks|Smaller file size than Char, Char Padded, and Short Padded",
         "xbm.short"},
        {"Char", "Data Type|Store pixels as 2 char hex blocks|Larger file size than Short", "xbm.char"},
        {"Short (X10)", "Data Type|Store pixels as 4 char hex blocks|Smaller file size than Char", "xbm.short"},
        {"Char Padded",
         "Data Type|Store pixels as 2 char hex blocks with format padding|Format padding increases file "
         "size|Larger file size than Short Padded",
         "xbm.char2"},
        {"Short Padded (X10)",
         "Data Type|Store pixels as 4 char hex blocks with format padding|Format padding increases file "
         "size|Smaller file size than Char Padded",
         "xbm.short2"}};
  }
  return rows;
}

std::string iapath(const std::string& extension) {
  const std::string name = img__saveoptionsfilename(extension);
  if (name.empty()) return std::string();
  std::string folder;
  io__settingsfolder(folder);
  if (folder.empty()) return std::string();
  // The two parts are joined directly, so this relies on the folder ending in its separator.
  return folder + name;
}

}  // namespace

std::string img__saveoptionsfilename(const std::string& extension) {
  if (extension.empty() || extension.size() > 16) return std::string();
  std::string name;
  for (char c : extension) {
    const char l = lowerc(c);
    // One character outside a to z and 0 to 9 rejects the whole extension, so points and path
    // separators do not get into the file name. "JPG" gives "jpg.ia".
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))) return std::string();
    name += l;
  }
  return name + ".ia";
}

void img__saveoptions(bool loadlast, bool nosave, const std::string& extension, int32_t& index, int32_t& count,
                      std::string& caption, std::string& help, std::string& options) {
  // An exception is swallowed, and the outputs then keep whatever they had been given up to that
  // point.
  try {
    // The point is put in front so that masks written like "*.jpg" match a bare extension. Leaving
    // here touches no file, so a remembered choice survives while the catalogue is off.
    if (img__saveoptionsoff ||
        (!img__saveoptionsmasks.empty() && txt__matchmasks("." + extension, img__saveoptionsmasks))) {
      count = 0;
      index = 0;
      caption = "-";
      help.clear();
      options.clear();
      return;
    }
    const std::string path = iapath(extension);
    if (loadlast) {
      // A missing or unreadable file leaves row 0, the default. Without loadlast the caller's own
      // index is used.
      index = 0;
      if (!path.empty()) {
        std::string text, error;
        if (io__readtextfile(path, text, error)) index = num__texttoint(text);
      }
    }
    const std::vector<trow> rows = rowsfor(txt__lower(extension));
    count = static_cast<int32_t>(rows.size());
    if (count == 0) {
      index = 0;
      caption = "-";
      help.clear();
      options.clear();
    } else {
      // The index may come from the caller or from an older file, so it is forced into range
      // before use: jpg has 6 rows, and a stored 9 selects row 5.
      index = std::clamp(index, 0, count - 1);
      const trow& row = rows[static_cast<size_t>(index)];
      caption = row.caption;
      help = row.help;
      options = row.options;
    }
    // Written after the clamp, so the file receives the index really used. An extension without
    // rows stores 0, and a failed write is ignored because the choice is already in the outputs.
    if (!nosave && !path.empty()) {
      std::string error;
      io__writetextfile(path, num__inttotext(index), error);
    }
  } catch (...) {
  }
}
