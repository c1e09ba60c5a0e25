/*
 * Matches file extensions against a fixed table and turns the row found into the caption, key and
 * masks of a file dialog's format list, or into a corrected save name. For a save, io__fixsaveext
 * splits the format list and asks io__filetype about one item after another; the first item
 * described goes to io__filtermatch, which keeps or changes the name. io__filetype passes a found
 * row through io__filterentry, which can also be called directly with a caller's own text. The
 * table is constant and nothing else is kept between calls, so no order of calls is needed.
 */
#include "wendio/filetypes.h"

#include <vector>

#include "wendio/paths.h"
#include "wendroot/txt.h"

namespace {

// One table entry. The key is compared as a whole string, so a group is found only by its complete
// text, with the same order and even the same trailing "+".
struct row {
  // Must be lower case, because lookupkey lowers what it is given before the exact comparison in
  // findrow.
  const char* key;
  const char* description;
};

// Table order matters: the first equal key wins.
const row g_rows[] = {
    {"*", "All Files"},
    // Documents
    {"ini", "INI Document"},
    {"txt", "Text Document"},
    {"dic", "Dictionary"},
    {"epub", "EPUB Ebook"},
    {"tpub", "EPUB Build Template"},
    {"rtf", "Rich Text Format"},
    {"yrd", "Enhanced Text Document"},
    {"ywd", "Advanced Text Document"},
    {"udoc", "Universal Document"},
    {"xml", "XML (Pad) Document"},
    {"htm", "HTM Document"},
    {"html", "HTML Document"},
    {"bat", "Batch File"},
    // Pictures
    {"bmp", "Bitmap"},
    {"dib", "Device Independent Bitmap"},
    {"gif", "GIF Picture"},
    {"tga", "TarGA Picture"},
    {"ppm", "Portable Pixelmap"},
    {"pgm", "Portable Greymap"},
    {"pbm", "Portable Bitmap"},
    {"pnm", "PNM Picture"},
    {"xbm", "X Bitmap"},
    {"wmf", "Windows Metafile"},
    {"emf", "Windows Enhanced Metafile"},
    {"jpg", "JPEG Picture"},
    {"jif", "JIF Picture"},
    {"jpeg", "JPEG Picture"},
    {"img32", "Image 32bit"},
    {"pic8", "Game Sprite"},
    {"rle6", "8bit 4 Channel Image"},
    {"rle8", "8bit 1 Channel Image"},
    {"rle32", "32bit 4 Channel Image"},
    {"san", "Simple Animation"},
    {"tj32", "Transparent Jpeg 32bit"},
    {"png", "Portable Network Graphic"},
    {"ico", "Icon"},
    {"cur", "Static Cursor"},
    {"ani", "Animated Cursor"},
    {"inf", "Cursor Scheme"},
    {"tep", "Text Picture"},
    {"tea", "TEA Picture"},
    // Media and lists
    {"bvid", "Basic Video"},
    {"au22", "Raw Audio - 22,050 Hz"},
    {"au44", "Raw Audio - 44,100 Hz"},
    {"au48", "Raw Audio - 48,000 Hz"},
    {"mjpeg", "Motion JPEG Video"},
    {"alarms", "Alarms List"},
    {"reminders", "Reminders List"},
    {"m3u", "Playlist"},
    {"footnote", "Footnote"},
    {"cscript", "Cursor Script"},
    // Groups
    {"txt+yrd+ywd+udoc+rtf+dic", "All Documents"},
    {"png+gif+jpg+jif+jpeg+bmp+dib+emf+ico+cur+ani+tga+ppm+pgm+pbm+pnm+xbm+tea+img32+san+rle6+rle8+rle32+wmf+tj32",
     "All Images"},
    {"bmp+dib+png+tga+ppm+pnm+tea+img32+san+rle6+rle8+rle32+", "Lossless Images"},
    {"res", "Resource"},
    {"cur+ani", "All Cursors"},
    {"cur+ani+ico+png+gif+san+tea+img32", "All Cursors"},
    {"jpg+jif+jpeg", "All JPEG Pictures"},
    {"png+gif+jpg+jif+jpeg+ico+bmp+", "Browser Pictures"},
    // Others
    {"ycs", "Ardun Color Scheme"},
    {"zip", "ZIP Archive"},
    {"exe", "Application"},
    {"nupkg", "Chocolatey Package"},
    {"map", "Map File"},
    // Audio
    {"mid", "Midi Music"},
    {"midi", "Midi Music"},
    {"rmi", "Midi Music"},
    {"mp4", "MP4 Video"},
    {"m4a", "Advanced Audio Coding"},
    {"mp3", "MP3 Audio"},
    {"mp2", "MP2 Audio"},
    {"mpa", "MPA Audio"},
    {"m4r", "iPhone Ringtone File"},
    {"aac", "Advanced Audio Coding"},
    {"adt", "Advanced Audio Coding"},
    {"adts", "Advanced Audio Coding"},
    {"flac", "Free Lossless Audio Codec"},
    {"alac", "Apple Lossless Audio Codec"},
    {"wav", "Waveform Audio"},
    {"wma", "Windows Media Audio"},
    {"3gp", "3G Audio"},
    {"3g2", "3G2 Audio"},
    {"amr", "Adaptive Multi-Rate Audio"},
    {"aiff", "Audio Interchange File Format"},
    {"aif", "Audio Interchange File Format"},
    {"aifc", "Compressed Audio Interchange File"},
    {"au", "Sun/NeXT Audio"},
    {"snd", "Sun/NeXT Audio"},
    {"cda", "CD Audio"},
    {"ogg", "Ogg Vorbis Audio"},
    {"oga", "Ogg Vorbis Audio"},
    {"opus", "Opus Lossy Audio"},
    {"amb", "Ambisonic Audio"},
    {"ac3", "Dolby Digital Audio"},
};

// Taken from the array itself, so a new row needs no second change; valid row indexes run from 0
// to g_count - 1.
constexpr int g_count = static_cast<int>(sizeof(g_rows) / sizeof(g_rows[0]));

// Items of a text split at any of the separators, empty items skipped.
std::vector<std::string> items(const std::string& text, const char* seps) {
  // With the separators ";+" the text "png;;gif+" gives "png" and "gif": doubled and trailing
  // separators leave no empty items, so a table key may end in "+".
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    bool sep = false;
    for (const char* p = seps; *p; ++p) sep = sep || c == *p;
    if (!sep) {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  // The last item has no separator after it to push it out, so it is added here.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string lookupkey(const std::string& key) { return txt__lower(io__extpart(key, true)); }

// Returns a pointer into the static table, which the caller must not free, or nullptr. An empty
// key finds nothing, since no row has one.
const row* findrow(const std::string& k) {
  for (const row& r : g_rows)
    if (k == r.key) return &r;
  return nullptr;
}

}  // namespace

// The key "jpg+jif+jpeg" with "All JPEG Pictures" gives the caption "All JPEG Pictures
// (jpg;jif;jpeg)" and the masks "*.jpg;*.jif;*.jpeg", while keyout keeps the "+" form so that it
// can be looked up or split again. The description and row key must not be the same strings as the
// outputs, which are written along the way.
bool io__filterentry(const std::string& description, const std::string& rowkey, std::string& caption,
                     std::string& keyout, std::string& masks) {
  std::vector<std::string> parts = items(rowkey, "+");
  std::string joined;
  masks.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) {
      joined += ";";
      masks += ";";
    }
    joined += parts[i];
    // The catch-all item stays a bare "*"; with the usual prefix it would become "*.*".
    masks += parts[i] == "*" ? std::string("*") : "*." + parts[i];
  }
  caption = description + " (" + joined + ")";
  keyout = rowkey;
  return true;
}

// The outputs are cleared before the key is read, so the key must be a separate string. Whenever
// the result is false, all three outputs are empty.
bool io__filetype(const std::string& key, std::string& caption, std::string& keyout, std::string& masks,
                  bool unknown) {
  caption.clear();
  keyout.clear();
  masks.clear();
  try {
    std::string k = lookupkey(key);
    if (const row* r = findrow(k)) return io__filterentry(r->description, r->key, caption, keyout, masks);
    // With the flag set, "xyz" gives the caption "File of type (xyz)" and the mask "*.xyz". An
    // empty key is refused even then.
    if (unknown && !k.empty()) return io__filterentry("File of type", k, caption, keyout, masks);
  } catch (...) {
    caption.clear();
    keyout.clear();
    masks.clear();
  }
  return false;
}

// Extensions are compared exactly, so ext must be spelled as the row's items are: lower case and
// without the point. For "photo.txt" and the row "png", append mode gives "photo.txt.png" and
// replace mode "photo.png".
void io__filtermatch(const std::string& name, const std::string& ext, const std::string& rowkey, bool append,
                     std::string& out) {
  std::vector<std::string> parts = items(rowkey, "+");
  out = name;
  if (parts.empty()) return;
  // One fitting item is enough, and "*" fits any name; the name then stays as it is.
  for (const std::string& p : parts)
    if (p == ext || p == "*") return;
  const std::string& first = parts[0];
  if (append) {
    // A point already at the end is used rather than doubled: "photo." becomes "photo.png".
    out = name + ((!name.empty() && name.back() == '.') ? "" : ".") + first;
    return;
  }
  // The name's extension and its point go, then the point and the first item come.
  std::string base = name;
  for (size_t i = name.size(); i-- > 0;) {
    char c = name[i];
    // Stopping at a separator keeps a point in a folder name from being taken for the extension's:
    // "C:\a.b\photo" becomes "C:\a.b\photo.png", not "C:\a.png".
    if (c == '\\' || c == '/' || c == ':' || c == '|') break;
    if (c == '.') {
      base = name.substr(0, i);
      break;
    }
  }
  out = base + "." + first;
}

// The formats text must not be the same string as out, which is overwritten before the formats are
// read.
void io__fixsaveext(const std::string& name, const std::string& formats, bool append, bool unknown,
                    std::string& out) {
  out = name;
  try {
    if (formats == "*") return;
    std::string ext = txt__lower(io__extwithdot(name));
    for (const std::string& item : items(formats, ";+")) {
      std::string caption, key, masks;
      // For "zzz;png" without the unknown flag, "zzz" has no row and is skipped, so "png" decides.
      // With the flag "zzz" is accepted and decides itself.
      if (!io__filetype(item, caption, key, masks, unknown)) continue;
      io__filtermatch(name, ext, key, append, out);
      return;
    }
  } catch (...) {
    // The failure may have come after out was changed, so the given name is put back.
    out = name;
  }
}

int io__filetypecount() { return g_count; }

bool io__filetyperow(int index, std::string& key, std::string& description) {
  // Outside the table the outputs are left untouched, not cleared.
  if (index < 0 || index >= g_count) return false;
  key = g_rows[index].key;
  description = g_rows[index].description;
  return true;
}
