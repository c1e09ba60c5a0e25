#include "platform/core/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include FT_SIZES_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/codepage.h"

namespace {

// One lock for FreeType and fontconfig: a face and its sizes may not be used by two threads at
// once. Recursive, because dropping the last reference to a font inside a cache sweep frees its size.
std::recursive_mutex& fontlock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

struct facerec {
  FT_Face face = nullptr;
  std::string family;  // UTF-8, as fontconfig names it
  std::string file;
  std::string widthkey;  // the file, face, size and change time that name its widths; empty: not kept
  bool symbolmap = false;  // no Unicode map: bytes index the symbol map
  double winascent = 0;    // font units
  double windescent = 0;
};

// A font's hinted widths, kept between runs in the user's cache folder: each width costs a hinted
// load of its glyph, and a start asks for every code of a dozen fonts. A row belongs to one font
// file (its size and change time), face, pixel size and synthesis; the file as a whole belongs to
// one FreeType version and settings, and is read only when they match and every line is well formed.
constexpr int32_t knowidth = INT32_MIN;  // a code not measured yet
constexpr size_t kmaxwidthrows = 256;

struct widthrow {
  std::array<int32_t, 256> w;
  bool used = false;  // a font of this run: kept first when the file is written
  widthrow() { w.fill(knowidth); }
};

struct widthcache {
  bool loaded = false;
  bool changed = false;
  std::string path;   // the cache file; empty when there is no cache folder
  std::string stamp;  // its first line: the format, FreeType's version and settings
  std::unordered_map<std::string, std::shared_ptr<widthrow>> rows;
};

// The faces fontconfig chose for the names asked, kept between runs beside the widths: its start
// reads some sixty configuration files. The file is read only when fontconfig's version and the
// environment it reads are the same, and every configuration file and font folder it used (and the
// user's own, present or not) is as it was when the file was written; then no name asked before
// needs fontconfig at all.
struct matchmemo {
  bool loaded = false;
  bool changed = false;
  std::string path;     // the cache file; empty when there is none
  std::string stamp;    // its first line: the format, fontconfig's version and environment
  std::string watches;  // this run's configuration: "w <tab> path <tab> change time" lines
  std::unordered_map<std::string, std::string> rows;  // "family|bold|italic" -> file, index, family, synthesis
};

struct matchrec {
  std::shared_ptr<facerec> face;
  bool embolden = false;
  bool oblique = false;
};

// Process-wide state; kept for the whole run (never destroyed), since fonts may be released
// during static destruction.
struct fontstate {
  FT_Library ft = nullptr;
  bool fcok = false;
  std::map<std::pair<std::string, int>, std::shared_ptr<facerec>> faces;
  std::unordered_map<std::string, matchrec> matches;
  std::unordered_map<std::string, std::shared_ptr<plat__font>> sized;
  std::unordered_map<std::string, std::string> cutnames;  // lower-case cut 1252 name -> full UTF-8 family
  bool listed = false;  // the families were listed once, so cutnames is filled
  bool fcstarted = false;  // fontconfig was started (fcok tells whether it could be)
  widthcache widths;
  matchmemo memo;
};

fontstate& state() {
  static fontstate* s = [] {
    auto* st = new fontstate;
    if (FT_Init_FreeType(&st->ft) != 0) st->ft = nullptr;
    return st;
  }();
  return *s;
}

std::string fcwatchlines();

// Starts fontconfig at its first use: reading its configuration and caches takes 10 to 15 ms, and a
// start whose matches are all kept (matchmemo) needs none of it.
bool fcready(fontstate& st) {
  if (st.fcstarted) return st.fcok;
  st.fcstarted = true;
  st.fcok = FcInit() == FcTrue;
  // fontconfig keeps its configuration and caches until told to let go; no fontconfig object
  // outlives a call here, so releasing them at exit is safe.
  if (st.fcok) std::atexit([] { FcFini(); });
  if (st.fcok) st.memo.watches = fcwatchlines();
  return st.fcok;
}

std::string lowerascii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int32_t roundpx(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

std::shared_ptr<facerec> openface(const std::string& file, int index, const std::string& family) {
  auto& st = state();
  auto key = std::make_pair(file, index);
  auto it = st.faces.find(key);
  if (it != st.faces.end()) return it->second;
  if (!st.ft) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(st.ft, file.c_str(), index, &face) != 0 || !face) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto rec = std::make_shared<facerec>();
  rec->face = face;
  rec->family = family;
  rec->file = file;
  struct stat fst {};
  if (file.find_first_of("\t\n") == std::string::npos && stat(file.c_str(), &fst) == 0)
    rec->widthkey = file + "|" + std::to_string(index) + "|" + std::to_string(fst.st_size) + "|" +
                    std::to_string(fst.st_mtim.tv_sec) + "." + std::to_string(fst.st_mtim.tv_nsec);
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    rec->symbolmap = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
  }
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
    rec->winascent = os2->usWinAscent;
    rec->windescent = os2->usWinDescent;
  } else {
    rec->winascent = face->ascender;
    rec->windescent = -face->descender;
  }
  if (rec->winascent + rec->windescent <= 0) {
    rec->winascent = face->units_per_EM * 0.8;
    rec->windescent = face->units_per_EM * 0.2;
  }
  st.faces.emplace(key, rec);
  return rec;
}

// The player's cache folder: $XDG_CACHE_HOME (or ~/.cache) /tunewick; empty without a home.
std::string cachefolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string dir;
  if (xdg && xdg[0] == '/') dir = xdg;
  else if (home && home[0] == '/') dir = std::string(home) + "/.cache";
  else return "";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/tunewick";
}

// A cache file's text when it exists and holds at most kmaxcachefile bytes.
constexpr size_t kmaxcachefile = 1u << 20;
bool readcache(const std::string& path, std::string& text) {
  FILE* fp = std::fopen(path.c_str(), "rbe");
  if (!fp) return false;
  // Read in pieces of the file's size: a buffer of the largest size allowed cost a megabyte of
  // zeroed pages on every start.
  struct stat st {};
  size_t piece = fstat(fileno(fp), &st) == 0 && st.st_size >= 0 && (uint64_t)st.st_size <= kmaxcachefile
                     ? (size_t)st.st_size + 1
                     : size_t(64) << 10;
  text.clear();
  for (;;) {
    const size_t at = text.size();
    text.resize(at + piece);
    const size_t got = std::fread(text.data() + at, 1, piece, fp);
    text.resize(at + got);
    if (got < piece || text.size() > kmaxcachefile) break;
    piece = size_t(64) << 10;
  }
  std::fclose(fp);
  return text.size() <= kmaxcachefile;
}

// Writes a cache file under a temporary name beside it, flushed, then renamed over it; the folder
// is made private to the user when it is new.
void writecache(const std::string& path, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (std::filesystem::create_directories(dir, ec))
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  const std::string tmp = path + "." + std::to_string(getpid()) + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t w = write(fd, text.data() + done, text.size() - done);
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  ok = fdatasync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

// A path's change time and size as a watch line's field; "-" when it does not exist.
std::string changestamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "-";
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_size);
}

// What fontconfig's choices depend on, as watch lines: every configuration file and folder it read
// and the folders holding them, every font folder it was given or scanned, and the user's own
// configuration and font folders whether they exist or not.
std::string fcwatchlines() {
  std::vector<std::string> paths;
  auto addlist = [&](FcStrList* l) {
    if (!l) return;
    while (FcChar8* p = FcStrListNext(l)) paths.emplace_back(reinterpret_cast<const char*>(p));
    FcStrListDone(l);
  };
  const char* home = std::getenv("HOME");
  const char* xdgconfig = std::getenv("XDG_CONFIG_HOME");
  const char* xdgdata = std::getenv("XDG_DATA_HOME");
  const std::string h = home && home[0] == '/' ? home : "";
  // A configuration file's folder tells of files added beside it (the home folder aside: it changes
  // all the time, and the user's own files are watched by name below).
  addlist(FcConfigGetConfigFiles(nullptr));
  const size_t files = paths.size();
  for (size_t i = 0; i < files; ++i) {
    const std::string parent = std::filesystem::path(paths[i]).parent_path().string();
    if (!parent.empty() && parent != h) paths.push_back(parent);
  }
  // The font folders scanned include every subfolder, so a folder added anywhere below one shows.
  addlist(FcConfigGetConfigDirs(nullptr));
  addlist(FcConfigGetFontDirs(nullptr));
  const std::string config = xdgconfig && xdgconfig[0] == '/' ? xdgconfig : h.empty() ? "" : h + "/.config";
  const std::string data = xdgdata && xdgdata[0] == '/' ? xdgdata : h.empty() ? "" : h + "/.local/share";
  if (!h.empty()) paths.insert(paths.end(), {h + "/.fonts", h + "/.fonts.conf", h + "/.fonts.conf.d"});
  if (!config.empty())
    paths.insert(paths.end(), {config + "/fontconfig", config + "/fontconfig/fonts.conf", config + "/fontconfig/conf.d"});
  if (!data.empty()) paths.push_back(data + "/fonts");
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::string out;
  for (const auto& p : paths) {
    if (p.find_first_of("\t\n") != std::string::npos) return "";  // cannot be written down: keep nothing
    out += "w\t" + p + "\t" + changestamp(p) + "\n";
  }
  return out;
}

void savecaches();

// The first line of the matches file: fontconfig's version and the environment it reads.
std::string matchstamp() {
  std::string out = "font matches 1\t" + std::to_string(FcGetVersion());
  for (const char* v : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                        "XDG_DATA_HOME", "LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"}) {
    const char* val = std::getenv(v);
    out += std::string("\t") + v + "=" + (val ? val : "");
  }
  return out;
}

// Reads the kept matches once, before the first face is chosen; none when the file is missing, was
// written for another configuration or environment, or has a damaged line.
void loadmatches(fontstate& st) {
  auto& mm = st.memo;
  mm.loaded = true;
  const std::string dir = cachefolder();
  mm.stamp = matchstamp();
  if (dir.empty() || std::count(mm.stamp.begin(), mm.stamp.end(), '\n') != 0) return;
  mm.path = dir + "/fontmatches";
  static bool atend = false;
  if (!atend) atend = std::atexit(savecaches) == 0;
  std::string text;
  if (!readcache(mm.path, text)) return;
  size_t pos = text.find('\n');
  if (pos == std::string::npos || text.compare(0, pos, mm.stamp) != 0) return;
  std::unordered_map<std::string, std::string> rows;
  for (++pos; pos < text.size();) {
    const size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) return;
    const std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 != 1 || t2 == std::string::npos) return;
    if (line[0] == 'w') {
      if (line.find('\t', t2 + 1) != std::string::npos) return;
      if (changestamp(line.substr(2, t2 - 2)) != line.substr(t2 + 1)) return;  // changed since
    } else if (line[0] == 'm' && std::count(line.begin(), line.end(), '\t') == 6) {
      rows[line.substr(2, t2 - 2)] = line.substr(t2 + 1);
    } else {
      return;
    }
  }
  mm.rows = std::move(rows);
}

// A kept match: "file <tab> index <tab> family <tab> embolden <tab> oblique" (0 or 1 each).
bool memomatch(const std::string& row, matchrec& out) {
  std::vector<std::string> f;
  for (size_t pos = 0;;) {
    const size_t tab = row.find('\t', pos);
    f.push_back(row.substr(pos, tab - pos));
    if (tab == std::string::npos) break;
    pos = tab + 1;
  }
  int index = -1;
  if (f.size() != 5 || f[0].empty() || f[0][0] != '/') return false;
  auto r = std::from_chars(f[1].data(), f[1].data() + f[1].size(), index);
  if (r.ec != std::errc() || r.ptr != f[1].data() + f[1].size() || index < 0) return false;
  if ((f[3] != "0" && f[3] != "1") || (f[4] != "0" && f[4] != "1")) return false;
  out.face = openface(f[0], index, f[2]);
  out.embolden = f[3] == "1";
  out.oblique = f[4] == "1";
  return out.face != nullptr;
}

// Asks fontconfig for the best face of a family; an empty family gives the default face.
bool fcmatch(const std::string& familyutf8, bool bold, bool italic, matchrec& out) {
  auto& st = state();
  if (!st.memo.loaded) loadmatches(st);
  const bool keepable = familyutf8.find_first_of("\t\n") == std::string::npos;
  const std::string key = familyutf8 + (bold ? "|b" : "|r") + (italic ? "i" : "n");
  if (auto it = st.memo.rows.find(key); keepable && it != st.memo.rows.end() && memomatch(it->second, out))
    return true;
  if (!fcready(st)) return false;
  FcPattern* p = FcPatternCreate();
  if (!p) return false;
  if (!familyutf8.empty())
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyutf8.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res = FcResultNoMatch;
  FcPattern* m = FcFontMatch(nullptr, p, &res);
  FcPatternDestroy(p);
  if (!m) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcBool embolden = FcFalse;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    FcPatternGetString(m, FC_FAMILY, 0, &fam);
    FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(m, FC_SLANT, 0, &slant);
    FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden);
    out.face = openface(reinterpret_cast<const char*>(file), index,
                        fam ? reinterpret_cast<const char*>(fam) : std::string());
    out.embolden = bold && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
    out.oblique = italic && slant == FC_SLANT_ROMAN;
    ok = out.face != nullptr;
    const std::string name = fam ? reinterpret_cast<const char*>(fam) : "";
    const std::string path = reinterpret_cast<const char*>(file);
    if (ok && keepable && !st.memo.path.empty() && !st.memo.watches.empty() &&
        (path + name).find_first_of("\t\n") == std::string::npos) {
      st.memo.rows[key] = path + "\t" + std::to_string(index) + "\t" + name + "\t" + (out.embolden ? "1" : "0") +
                          "\t" + (out.oblique ? "1" : "0");
      st.memo.changed = true;
    }
  }
  FcPatternDestroy(m);
  return ok;
}

// The family a 1252 face name asks fontconfig for (in full where the name was cut to 31 bytes).
std::string familyof(const std::string& face1252) {
  auto& st = state();
  if (face1252.size() >= 31 && !st.listed) plat__fontfamilies();  // learn which names were cut
  auto cut = st.cutnames.find(lowerascii(face1252));
  return cut != st.cutnames.end() ? cut->second : plat__1252toutf8(face1252);
}

bool resolve(const std::string& face1252, bool bold, bool italic, matchrec& out) {
  auto& st = state();
  std::string lower = lowerascii(face1252);
  std::string key = lower + (bold ? "|b" : "|r") + (italic ? "i" : "n");
  auto it = st.matches.find(key);
  if (it != st.matches.end()) {
    out = it->second;
    return true;
  }
  const std::string family = familyof(face1252);
  bool ok = fcmatch(family, bold, italic, out);
  if (!ok) ok = fcmatch("sans-serif", bold, italic, out);
  if (!ok) ok = fcmatch("DejaVu Sans", bold, italic, out);
  if (ok) st.matches.emplace(key, out);
  return ok;
}

// Whether a face bears a family name among its own (ASCII case ignored): fontconfig answers a name
// that is not installed with another family's face.
bool facenamed(FT_Face face, const std::string& familyutf8) {
  const std::string want = lowerascii(familyutf8);
  if (face->family_name && lowerascii(face->family_name) == want) return true;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName sn;
    // Family and typographic family names; Windows and Unicode ones are UTF-16 (big-endian).
    if (FT_Get_Sfnt_Name(face, i, &sn) != 0 || (sn.name_id != 1 && sn.name_id != 16)) continue;
    std::string name;
    if (sn.platform_id == 0 || sn.platform_id == 3) {
      for (FT_UInt k = 0; k + 1 < sn.string_len; k += 2) {
        plat__pututf8(name, uint32_t(sn.string[k]) << 8 | sn.string[k + 1]);
      }
    } else if (sn.platform_id == 1) {
      name.assign(reinterpret_cast<const char*>(sn.string), sn.string_len);
    }
    if (lowerascii(name) == want) return true;
  }
  return false;
}

// A face whose codes are its own symbols: it has a symbol map, or is a PostScript face with an
// encoding of its own, as symbol faces come.
bool symbolface(FT_Face face) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    const FT_Encoding e = face->charmaps[i]->encoding;
    if (e == FT_ENCODING_MS_SYMBOL || e == FT_ENCODING_ADOBE_CUSTOM) return true;
  }
  return false;
}

}  // namespace

class plat__font {
 public:
  std::shared_ptr<facerec> face;
  FT_Size size = nullptr;
  bool embolden = false;
  bool oblique = false;
  bool mono = false;
  bool symbol = false;       // symbol codes are the face's own symbols
  bool nosymbols = false;    // no face has them: they show the missing glyph
  bool notitsglyphs = false;  // glyph numbers belong to a face that is not installed
  plat__fontmetrics metrics;
  std::shared_ptr<const plat__glyph> glyphs[256];
  int32_t advances[256];
  bool hasadvance[256] = {};
  std::shared_ptr<widthrow> known;  // its row of the kept widths; null when none is kept
  std::unordered_map<unsigned, int32_t> glyphadvance;  // the advance of each of the face's glyphs measured

  ~plat__font() {
    std::lock_guard<std::recursive_mutex> g(fontlock());
    if (size) FT_Done_Size(size);
  }
};

namespace {

// Glyphs with more coverage bytes than this are not kept, so huge text cannot pile up memory.
constexpr size_t kmaxcachedglyph = 64 * 1024;

FT_UInt glyphof(const plat__font& f, unsigned char c) {
  FT_Face face = f.face->face;
  if (!f.face->symbolmap) return FT_Get_Char_Index(face, plat__1252tounicode(c));
  FT_UInt gi = FT_Get_Char_Index(face, 0xF000u + c);
  return gi != 0 ? gi : FT_Get_Char_Index(face, c);
}

// Loads the face's glyph `gi` (the glyph of a code, glyphof); renders its coverage when asked.
void loadglyph(plat__font& f, FT_UInt gi, plat__glyph& g, bool render) {
  FT_Face face = f.face->face;
  if (FT_Activate_Size(f.size) != 0) return;
  FT_Int32 flags = FT_LOAD_DEFAULT | (f.mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, gi, flags) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (f.embolden) FT_GlyphSlot_Embolden(slot);
    if (f.oblique) FT_GlyphSlot_Oblique(slot);
  }
  g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  if (!render) return;
  if (FT_Render_Glyph(slot, f.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return;
  if (bm.width > 16384 || bm.rows > 16384) return;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int32_t>(bm.width);
  g.rows = static_cast<int32_t>(bm.rows);
  g.coverage.assign(static_cast<size_t>(g.width) * g.rows, 0);
  int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int32_t y = 0; y < g.rows; ++y) {
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(g.rows - 1 - y) * -bm.pitch;
    uint8_t* out = g.coverage.data() + static_cast<size_t>(y) * g.width;
    for (int32_t x = 0; x < g.width; ++x) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        out[x] = grays == 255 ? row[x] : static_cast<uint8_t>(std::min(255, row[x] * 255 / grays));
      }
    }
  }
}

// One row's widths: 256 fields split by commas, each empty (not measured) or a whole number.
bool parsewidths(const char* p, const char* end, widthrow& row) {
  for (int c = 0; c < 256; ++c) {
    const char* stop = std::find(p, end, ',');
    if ((stop == end) != (c == 255)) return false;
    if (stop != p) {
      int32_t v = 0;
      auto r = std::from_chars(p, stop, v);
      if (r.ec != std::errc() || r.ptr != stop || v < -65536 || v > 65536) return false;
      row.w[c] = v;
    }
    p = stop + (stop != end);
  }
  return true;
}

// Reads the kept widths once, at the first font made; nothing when the file is missing or damaged.
void loadwidths(fontstate& st) {
  auto& wc = st.widths;
  wc.loaded = true;
  FT_Int major = 0, minor = 0, patch = 0;
  if (st.ft) FT_Library_Version(st.ft, &major, &minor, &patch);
  const char* props = std::getenv("FREETYPE_PROPERTIES");
  const std::string settings = props ? props : "";
  if (settings.find_first_of("\t\n") != std::string::npos) return;
  const std::string dir = cachefolder();
  if (dir.empty()) return;
  wc.path = dir + "/fontwidths";
  wc.stamp = "font widths 1\t" + std::to_string(major) + "." + std::to_string(minor) + "." +
             std::to_string(patch) + "\t" + settings;
  static bool atend = false;
  if (!atend) atend = std::atexit(savecaches) == 0;
  std::string text;
  if (!readcache(wc.path, text)) return;
  std::unordered_map<std::string, std::shared_ptr<widthrow>> rows;
  size_t pos = text.find('\n');
  if (pos == std::string::npos || text.compare(0, pos, wc.stamp) != 0) return;
  for (++pos; pos < text.size();) {
    size_t eol = text.find('\n', pos), tab = text.find('\t', pos);
    if (eol == std::string::npos || tab >= eol || rows.size() >= kmaxwidthrows) return;
    auto row = std::make_shared<widthrow>();
    if (!parsewidths(text.data() + tab + 1, text.data() + eol, *row)) return;
    rows[text.substr(pos, tab - pos)] = row;
    pos = eol + 1;
  }
  wc.rows = std::move(rows);
}

// Writes what this run added to the kept widths and matches (at the end of the process). Widths:
// this run's fonts first, then older rows up to the cap.
void savecaches() {
  try {
    std::lock_guard<std::recursive_mutex> g(fontlock());
    auto& wc = state().widths;
    if (wc.changed && !wc.path.empty()) {
      wc.changed = false;
      std::string text = wc.stamp + "\n";
      size_t n = 0;
      for (bool used : {true, false}) {
        for (const auto& [key, row] : wc.rows) {
          if (row->used != used || n == kmaxwidthrows) continue;
          ++n;
          text += key;
          text += '\t';
          for (int c = 0; c < 256; ++c) {
            if (c) text += ',';
            if (row->w[c] != knowidth) text += std::to_string(row->w[c]);
          }
          text += '\n';
        }
      }
      writecache(wc.path, text);
    }
    auto& mm = state().memo;
    if (mm.changed && !mm.path.empty() && !mm.watches.empty()) {
      mm.changed = false;
      std::string text = mm.stamp + "\n" + mm.watches;
      for (const auto& [key, row] : mm.rows) text += "m\t" + key + "\t" + row + "\n";
      writecache(mm.path, text);
    }
  } catch (...) {
  }
}

std::shared_ptr<plat__font> makefont(const plat__fontrequest& req) {
  bool bold = req.weight >= 600;
  matchrec m;
  std::string face = req.face.substr(0, std::min<size_t>(req.face.size(), 31));
  if (!resolve(face, bold, req.italic, m)) return nullptr;
  FT_Face ftf = m.face->face;
  auto f = std::make_shared<plat__font>();
  f->face = m.face;
  f->embolden = m.embolden;
  f->oblique = m.oblique;
  f->mono = req.mono;
  if (req.symbol || req.ownglyphs) {
    const bool named = facenamed(ftf, familyof(face));
    f->symbol = req.symbol;
    f->nosymbols = req.symbol && !named && !symbolface(ftf);
    f->notitsglyphs = req.ownglyphs && !named;
  }
  if (FT_New_Size(ftf, &f->size) != 0) {
    f->size = nullptr;
    return nullptr;
  }
  FT_Activate_Size(f->size);
  double upem = ftf->units_per_EM;
  double wa = m.face->winascent, wd = m.face->windescent;
  int32_t h = req.height == 0 ? -16 : req.height;
  auto& mt = f->metrics;
  int32_t ppem;
  if (h < 0) {
    // The cell is rounded outwards so that every glyph's ink fits inside it.
    ppem = std::min<int32_t>(h == INT32_MIN ? 4096 : -h, 4096);
    mt.ascent = static_cast<int32_t>(std::ceil(wa * ppem / upem - 1e-6));
    mt.descent = static_cast<int32_t>(std::ceil(wd * ppem / upem - 1e-6));
  } else {
    int32_t cell = std::min<int32_t>(h, 4096);
    ppem = std::max<int32_t>(1, roundpx(cell * upem / (wa + wd)));
    mt.ascent = roundpx(wa * cell / (wa + wd));
    mt.descent = cell - mt.ascent;
  }
  if (FT_Set_Pixel_Sizes(ftf, 0, static_cast<FT_UInt>(ppem)) != 0) return nullptr;
  auto& st = state();
  if (!st.widths.loaded) loadwidths(st);
  if (!st.widths.path.empty() && !m.face->widthkey.empty()) {
    const std::string key = m.face->widthkey + "|" + std::to_string(ppem) + "|" + (f->mono ? "m" : "a") +
                            (f->embolden ? "b" : "r") + (f->oblique ? "o" : "n");
    auto& row = st.widths.rows[key];
    if (!row) row = std::make_shared<widthrow>();
    row->used = true;
    f->known = row;
  }
  mt.ppem = ppem;
  mt.height = mt.ascent + mt.descent;
  mt.internalleading = mt.height - ppem;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftf, FT_SFNT_OS2));
  double scale = ppem / upem;
  mt.avecharwidth = os2 && os2->xAvgCharWidth > 0 ? roundpx(os2->xAvgCharWidth * scale)
                                                  : roundpx(ftf->max_advance_width * scale / 2);
  mt.maxcharwidth = roundpx(ftf->max_advance_width * scale);
  mt.weight = bold ? 700 : (req.weight > 0 ? req.weight : 400);
  mt.italic = req.italic;
  mt.fixedpitch = FT_IS_FIXED_WIDTH(ftf);
  mt.underlinesize = std::max<int32_t>(1, roundpx(ftf->underline_thickness * scale));
  mt.underlinepos = std::max<int32_t>(1, roundpx(-ftf->underline_position * scale) - mt.underlinesize / 2);
  if (mt.underlinepos + mt.underlinesize > mt.descent)
    mt.underlinepos = std::max<int32_t>(0, mt.descent - mt.underlinesize);
  if (os2 && os2->version != 0xFFFFu && os2->yStrikeoutSize > 0) {
    mt.strikesize = std::max<int32_t>(1, roundpx(os2->yStrikeoutSize * scale));
    mt.strikepos = roundpx(os2->yStrikeoutPosition * scale);
  } else {
    mt.strikesize = mt.underlinesize;
    mt.strikepos = roundpx(mt.ascent / 3.0);
  }
  return f;
}

}  // namespace

std::shared_ptr<plat__font> plat__fontget(const plat__fontrequest& req) {
  try {
    std::lock_guard<std::recursive_mutex> g(fontlock());
    auto& st = state();
    std::string key = lowerascii(req.face) + "|" + std::to_string(req.height) + "|" +
                      (req.weight >= 600 ? "b" : "r") + (req.italic ? "i" : "n") + (req.mono ? "m" : "a") +
                      (req.symbol ? "s" : "t") + (req.ownglyphs ? "g" : "c");
    auto it = st.sized.find(key);
    if (it != st.sized.end()) return it->second;
    auto f = makefont(req);
    if (!f) return nullptr;
    if (st.sized.size() >= 512) st.sized.clear();  // fonts in use stay alive through their owners
    st.sized.emplace(key, f);
    return f;
  } catch (...) {
    return nullptr;
  }
}

const plat__fontmetrics& plat__fontmetricsof(const plat__font& f) { return f.metrics; }

std::shared_ptr<const plat__glyph> plat__fontglyph(plat__font& f, unsigned char c) {
  std::lock_guard<std::recursive_mutex> g(fontlock());
  if (f.glyphs[c]) return f.glyphs[c];
  auto gl = std::make_shared<plat__glyph>();
  const FT_UInt gi = glyphof(f, c);
  bool loaded = true;
  try {
    loadglyph(f, gi, *gl, true);
  } catch (...) {
    *gl = plat__glyph();
    loaded = false;
  }
  f.advances[c] = gl->advance;
  f.hasadvance[c] = true;
  f.glyphadvance.emplace(gi, gl->advance);
  if (loaded && f.known && f.known->w[c] != gl->advance) {
    f.known->w[c] = gl->advance;
    state().widths.changed = true;
  }
  if (gl->coverage.size() <= kmaxcachedglyph) f.glyphs[c] = gl;
  return gl;
}

int32_t plat__fontadvance(plat__font& f, unsigned char c) {
  std::lock_guard<std::recursive_mutex> g(fontlock());
  if (f.hasadvance[c]) return f.advances[c];
  if (f.known && f.known->w[c] != knowidth) {
    f.advances[c] = f.known->w[c];
    f.hasadvance[c] = true;
    return f.advances[c];
  }
  // Codes that show one glyph (the control codes and the code page's gaps all show the missing
  // glyph) take its advance from the first of them measured: a font's widths are asked for all 256
  // codes, and each load runs the glyph's hinting.
  const FT_UInt gi = glyphof(f, c);
  int32_t advance = 0;
  bool measured = true;
  if (auto known = f.glyphadvance.find(gi); known != f.glyphadvance.end()) {
    advance = known->second;
  } else {
    plat__glyph gl;
    try {
      loadglyph(f, gi, gl, false);
      advance = gl.advance;
      f.glyphadvance.emplace(gi, advance);
    } catch (...) {
      advance = 0;
      measured = false;
    }
  }
  f.advances[c] = advance;
  f.hasadvance[c] = true;
  if (measured && f.known) {
    f.known->w[c] = advance;
    state().widths.changed = true;
  }
  return advance;
}

bool plat__fontoutline(plat__font& f, uint32_t ch, plat__outline& out, bool glyphindex) {
  std::lock_guard<std::recursive_mutex> g(fontlock());
  out = plat__outline();
  FT_Face face = f.face->face;
  FT_UInt gi = 0;
  // A symbol code: 0x00-0xFF, which symbol faces map at U+F000-U+F0FF (some at both).
  const bool symbolcode = ch < 0x100 || (ch >= 0xF000 && ch < 0xF100);
  if (glyphindex && f.notitsglyphs) {
    gi = 0;
  } else if (glyphindex) {
    if (ch >= static_cast<uint32_t>(face->num_glyphs)) return false;
    gi = ch;
  } else if (symbolcode && f.nosymbols) {
    gi = 0;
  } else if (symbolcode && (f.face->symbolmap || f.symbol)) {
    gi = FT_Get_Char_Index(face, 0xF000u + (ch & 0xFF));
    if (!gi) gi = FT_Get_Char_Index(face, ch & 0xFF);
  } else {
    gi = FT_Get_Char_Index(face, ch);
  }
  if (FT_Activate_Size(f.size) != 0) return false;
  if (FT_Load_Glyph(face, gi, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (f.embolden) FT_GlyphSlot_Embolden(slot);
  if (f.oblique) FT_GlyphSlot_Oblique(slot);
  out.advance = slot->advance.x / 64.0;
  struct walker {
    static void point(plat__outline& o, const FT_Vector* v) {
      o.xy.push_back(static_cast<float>(v->x / 64.0));
      o.xy.push_back(static_cast<float>(-v->y / 64.0));
    }
    static int moveto(const FT_Vector* to, void* u) {
      auto& o = *static_cast<plat__outline*>(u);
      o.ops.push_back(plat__outline::move);
      point(o, to);
      return 0;
    }
    static int lineto(const FT_Vector* to, void* u) {
      auto& o = *static_cast<plat__outline*>(u);
      o.ops.push_back(plat__outline::line);
      point(o, to);
      return 0;
    }
    static int conicto(const FT_Vector* c, const FT_Vector* to, void* u) {
      auto& o = *static_cast<plat__outline*>(u);
      o.ops.push_back(plat__outline::quad);
      point(o, c);
      point(o, to);
      return 0;
    }
    static int cubicto(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
      auto& o = *static_cast<plat__outline*>(u);
      o.ops.push_back(plat__outline::cubic);
      point(o, c1);
      point(o, c2);
      point(o, to);
      return 0;
    }
  };
  FT_Outline_Funcs funcs{};
  funcs.move_to = &walker::moveto;
  funcs.line_to = &walker::lineto;
  funcs.conic_to = &walker::conicto;
  funcs.cubic_to = &walker::cubicto;
  try {
    if (FT_Outline_Decompose(&slot->outline, &funcs, &out) != 0) {
      out = plat__outline();
      return false;
    }
  } catch (...) {
    out = plat__outline();
    return false;
  }
  return true;
}

void plat__testfontcachesave() { savecaches(); }

void plat__testfontcachereload() {
  std::lock_guard<std::recursive_mutex> g(fontlock());
  auto& st = state();
  st.sized.clear();
  st.matches.clear();
  st.widths = widthcache();
  st.memo = matchmemo();
  if (st.fcok) st.memo.watches = fcwatchlines();  // fontconfig, once started, keeps its configuration
}

std::string plat__fontfamily(const plat__font& f) { return f.face ? f.face->family : std::string(); }
std::string plat__fontfile(const plat__font& f) { return f.face ? f.face->file : std::string(); }

std::vector<plat__fontfamilyinfo> plat__fontfamilies() {
  std::vector<plat__fontfamilyinfo> out;
  try {
    std::lock_guard<std::recursive_mutex> g(fontlock());
    auto& st = state();
    if (!fcready(st)) return out;
    FcPattern* p = FcPatternCreate();
    if (!p) return out;
    FcPatternAddBool(p, FC_OUTLINE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, nullptr);
    FcFontSet* fs = os ? FcFontList(nullptr, p, os) : nullptr;
    FcPatternDestroy(p);
    if (os) FcObjectSetDestroy(os);
    if (!fs) return out;
    std::map<std::string, size_t> index;  // lower-case cut name -> position in out
    for (int i = 0; i < fs->nfont; ++i) {
      FcPattern* pat = fs->fonts[i];
      FcChar8* fam = nullptr;
      if (FcPatternGetString(pat, FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
      std::string full = reinterpret_cast<const char*>(fam);
      std::string name;
      if (full.empty() || !plat__utf8to1252(full, name)) continue;
      if (name.size() > 31) {
        name.resize(31);
        st.cutnames[lowerascii(name)] = full;
      }
      plat__fontstyle style;
      FcChar8* sty = nullptr;
      std::string s1252;
      if (FcPatternGetString(pat, FC_STYLE, 0, &sty) == FcResultMatch && sty &&
          plat__utf8to1252(reinterpret_cast<const char*>(sty), s1252))
        style.style = s1252.substr(0, std::min<size_t>(s1252.size(), 31));
      else
        style.style = "Regular";
      int w = FC_WEIGHT_REGULAR, sl = FC_SLANT_ROMAN, sp = FC_PROPORTIONAL;
      FcPatternGetInteger(pat, FC_WEIGHT, 0, &w);
      FcPatternGetInteger(pat, FC_SLANT, 0, &sl);
      FcPatternGetInteger(pat, FC_SPACING, 0, &sp);
      style.weight = w >= FC_WEIGHT_BOLD ? 700 : w >= FC_WEIGHT_DEMIBOLD ? 600 : w <= FC_WEIGHT_LIGHT ? 300 : 400;
      style.italic = sl != FC_SLANT_ROMAN;
      style.fixedpitch = sp == FC_MONO || sp == FC_CHARCELL;
      std::string lower = lowerascii(name);
      auto it = index.find(lower);
      if (it == index.end()) {
        it = index.emplace(lower, out.size()).first;
        out.push_back(plat__fontfamilyinfo{name, {}});
      }
      auto& styles = out[it->second].styles;
      bool dup = std::any_of(styles.begin(), styles.end(),
                             [&](const plat__fontstyle& s) { return s.style == style.style; });
      if (!dup) styles.push_back(style);
    }
    FcFontSetDestroy(fs);
    st.listed = true;
    std::sort(out.begin(), out.end(), [](const plat__fontfamilyinfo& a, const plat__fontfamilyinfo& b) {
      return lowerascii(a.name) < lowerascii(b.name);
    });
    for (auto& fam : out) {
      std::stable_sort(fam.styles.begin(), fam.styles.end(), [](const plat__fontstyle& a, const plat__fontstyle& b) {
        if (a.italic != b.italic) return !a.italic;
        return a.weight < b.weight;
      });
    }
  } catch (...) {
    out.clear();
  }
  return out;
}
