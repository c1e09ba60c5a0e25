// Icon names, the tick and choice icons, the icon of a file by its extension and the icon of a
// folder or drive.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "wendgui/gui.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendteps/teps.h"

namespace {

// The number is used directly as an index into tnametable, so it must stay within 0 to 511.
struct tnamed {
  int32_t number;
  const char* name;
};

// Every named icon. The file-type icons of other programs (182, 183, 189 to 194) stay unnamed.
const tnamed kNames[] = {
    {1, "unknown20"}, {2, "new20"}, {3, "home20"}, {4, "yesblank20"}, {5, "yes20"}, {6, "ok20"}, {7,
    "open20"}, {8, "save20"}, {9, "disk20"}, {10, "cut20"}, {11, "copy20"}, {12, "paste20"}, {13, "delete20"},
    {14, "close20"}, {15, "edit20"}, {16, "undo20"}, {17, "redo20"}, {18, "options20"}, {19, "nav20"}, {20,
    "invert20"}, {21, "upper20"}, {22, "lower20"}, {23, "name20"}, {24, "less20"}, {25, "more20"}, {26,
    "bw20"}, {28, "images20"}, {29, "cursors20"}, {30, "help20"}, {31, "um20"}, {32, "max20"}, {33,
    "settings20"}, {34, "about20"}, {35, "ad20"}, {36, "refresh20"}, {37, "folder20"}, {38, "color20"}, {39,
    "font20"}, {40, "desktop20"}, {41, "programs20"}, {42, "menu20"}, {43, "play20"}, {44, "colors20"}, {45,
    "colormatrix20"}, {46, "colorpal20"}, {47, "prev20"}, {48, "next20"}, {49, "upone20"}, {50, "fav20"}, {51,
    "newfolder20"}, {52, "add20"}, {53, "stop20"}, {54, "vol20"}, {55, "rewind20"}, {56, "fastforward20"},
    {57, "selectall20"}, {58, "favedit20"}, {59, "favadd20"}, {60, "colorhistory20"}, {61, "tick20"}, {62,
    "untick20"}, {63, "eye20"}, {64, "helpdoc20"}, {65, "visual20"}, {66, "up20"}, {67, "cd20"}, {68,
    "removable20"}, {69, "folderimage20"}, {70, "startmenu20"}, {71, "schemes20"}, {72, "sub20"}, {73,
    "zoom20"}, {74, "sizeto20"}, {75, "ticktwo20"}, {76, "unticktwo20"}, {79, "rec20"}, {80, "screen20"}, {81,
    "ontop20"}, {82, "hide20"}, {83, "wrap20"}, {84, "wine20"}, {85, "frame20"}, {86, "left20"}, {87,
    "right20"}, {88, "top20"}, {89, "bottom20"}, {90, "blank20"}, {91, "clock20"}, {92, "alert20"}, {93,
    "bell20"}, {94, "sonnerie20"}, {95, "notes20"}, {96, "fnew20"}, {97, "back20"}, {98, "forw20"}, {99,
    "power20"}, {100, "addl20"}, {101, "subl20"}, {102, "panel20"}, {103, "closed20"}, {104, "upward20"},
    {105, "downward20"}, {106, "instagram20"}, {107, "facebook20"}, {108, "mastodon20"}, {109, "twitter20"},
    {110, "sourceforge20"}, {111, "github20"}, {112, "go20"}, {113, "capture20"}, {114, "mute20"}, {115,
    "unmute20"}, {116, "bulletsquare20"}, {117, "rotate20"}, {118, "rotateleft20"}, {119, "mirror20"}, {120,
    "flip20"}, {121, "saveas20"}, {122, "print20"}, {123, "background20"}, {124, "squircle20"}, {125,
    "circle20"}, {126, "square20"}, {127, "solid20"}, {128, "transparent20"}, {129, "asis20"}, {133,
    "list20"}, {134, "info20"}, {135, "colorpaldual20"}, {148, "notepad20"}, {150, "pause20"}, {151,
    "image20"}, {152, "code20"}, {153, "unit20"}, {154, "compress20"}, {156, "colorpalsmall20"}, {157,
    "temp20"}, {158, "temp20"}, {159, "readme20"}, {160, "license20"}, {161, "scrolldown20"}, {162, "mask20"},
    {163, "cursor20"}, {164, "cursorscheme20"}, {165, "mousedialog20"}, {166, "themesdialog20"}, {167,
    "arrow20"}, {168, "hand20"}, {169, "computermonitor20"}, {170, "xxx20"}, {171, "bmp20"}, {172, "wma20"},
    {173, "txt20"}, {174, "exe20"}, {175, "yrd20"}, {176, "ywd20"}, {177, "mid20"}, {178, "ycs20"}, {179,
    "r20"}, {180, "xml20"}, {181, "htm20"}, {184, "zip20"}, {185, "7z20"}, {186, "ini20"}, {188, "rtf20"},
    {196, "dic20"}, {400, "min"}, {401, "max"}, {402, "nor"}, {403, "clo"}, {406, "inf"}, {410, "up"}, {411,
    "down"}, {412, "left"}, {413, "right"}, {420, "on"}, {421, "off"}, {422, "helphint"}, {423, "bullet"},
    {426, "full"}, {427, "fullexit"}, {500, "icon24"}, {505, "info24"}, {506, "query24"}, {507, "error24"},
    {508, "color24"}, {509, "folderimage24"}, {510, "newfolder24"}, {511, "icon20"}
};

// Turns the list into an array indexed by icon number. Gaps stay nil, a repeated number keeps its
// last name, and the constructor does not test the range, so the list itself must hold to it.
struct tnametable {
  const char* byNumber[512] = {};
  tnametable() {
    for (const auto& n : kNames) byNumber[n.number] = n.name;
  }
};

// Built at the first call and kept for the rest of the run, so later lookups pay no set-up cost.
const tnametable& names() {
  static const tnametable t;
  return t;
}

// Case is ignored for A to Z alone, by adding 32: O (79) becomes o (111), so Open20 equals open20.
// Bytes above 127 must match exactly, and texts of different length are unequal at once.
bool sameascii(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Serves the extensions and also the folder keys in teps__iconforfolder. extensionicons keeps
// views of key without copying the text, so key must point to text that lives as long as the
// program, as a literal does.
struct textkey {
  const char* key;
  int32_t icon;
};

// Extension keys in the order they are tried; the first match wins. A key with "+" is the
// extension part of a file-type group name and is compared whole.
const textkey kExtensions[] = {
    {"bmp", 171}, {"dib", 171}, {"vbmp", 171}, {"wmf", 171}, {"emf", 171}, {"jpg", 171}, {"jpeg", 171},
    {"jpgt", 171}, {"jif", 171}, {"lig", 171}, {"gif", 171}, {"img32", 171}, {"tj32", 171}, {"res", 171},
    {"ico", 171}, {"yuv", 171}, {"gr8", 171}, {"bw1", 171}, {"b04", 171}, {"b12", 171}, {"ppm", 171},
    {"pgm", 171}, {"pbm", 171}, {"xbm", 171}, {"tea", 171}, {"teb", 171}, {"tem", 171}, {"tep", 171},
    {"tec", 171}, {"teh", 171}, {"t24", 171}, {"atep", 171}, {"omi", 171}, {"san", 171}, {"can", 171},
    {"ean", 171}, {"aan", 171}, {"aas", 171}, {"raw24", 171}, {"png", 171}, {"webm", 171}, {"tga", 171},
    {"pnm", 171}, {"rle32", 171}, {"rle8", 171}, {"rle6", 171}, {"pic8", 171},
    {"bmp+dib+png+tga+ppm+pnm+tea+img32+san+rle6+rle8+rle32+", 171},
    {"png+gif+jpg+jif+jpeg+bmp+dib+emf+ico+cur+ani+tga+ppm+pgm+pbm+pnm+xbm+tea+img32+san+rle6+rle8+rle32+wmf+tj32",
     171},
    {"jpg+jif+jpeg", 171}, {"png+gif+jpg+jif+jpeg+ico+bmp+", 171},
    {"cur", 187}, {"ani", 187}, {"cscript", 187}, {"cur+ani", 187}, {"cur+ani+ico+png+gif+san+tea+img32", 187},
    {"inf", 164},
    {"m4a", 172}, {"mp3", 172}, {"mp2", 172}, {"mp1", 172}, {"mp4", 172}, {"wma", 172}, {"mpa", 172},
    {"aac", 172}, {"adt", 172}, {"adts", 172}, {"flac", 172}, {"wav", 172}, {"3gp", 172}, {"3g2", 172},
    {"amr", 172}, {"aiff", 172}, {"aif", 172}, {"aifc", 172}, {"au", 172}, {"snd", 172}, {"cda", 172},
    {"ogg", 172}, {"oga", 172}, {"opus", 172}, {"m4r", 172}, {"amb", 172}, {"ac3", 172}, {"alac", 172},
    {"mid", 177}, {"midi", 177}, {"rmi", 177},
    {"m3u", 95},
    {"map", 173}, {"ini", 173}, {"txt", 173}, {"footnote", 173},
    {"epub", 197}, {"tpub", 197},
    {"yrd", 175},
    {"ywd", 176}, {"txt+yrd+ywd+udoc+rtf+dic", 176},
    {"rtf", 188},
    {"udoc", 198},
    {"dic", 196},
    {"htm", 181}, {"html", 181},
    {"xml", 180},
    {"exe", 174},
    {"bat", 170},
    {"ycs", 178},
    {"r", 179},
    {"zip", 184},
    {"7z", 185},
    {"nupkg", 195},
    {"alarms", 91},
    {"reminders", 92},
};

}  // namespace

// Numbers outside the table and numbers without a name both give an empty text, and so does 0,
// which has no row.
void teps__name(int32_t number, std::string& name) {
  name.clear();
  if (number >= 0 && number < 512 && names().byNumber[number]) name = names().byNumber[number];
}

// The scan goes up from 1, so a shared name gives its lowest number: temp20 belongs to 157 and 158
// and answers 157. Number 0 comes back both for an empty name and for an unknown one; the returned
// flag tells them apart.
bool teps__findname(const std::string& name, int32_t& number) {
  number = 0;
  if (name.empty()) return true;  // number 0, whose name is empty
  for (int32_t i = 1; i < 512; ++i) {
    const char* n = names().byNumber[i];
    if (n && sameascii(name, n)) {
      number = i;
      return true;
    }
  }
  return false;
}

// The numbers are tick20 (61) and untick20 (62) in the name table.
int32_t teps__checkicon(bool ticked) { return ticked ? 61 : 62; }
// yes20 (5) marks the chosen item and yesblank20 (4) the others.
int32_t teps__radioicon(bool chosen) { return chosen ? 5 : 4; }

// 170 is xxx20, the icon for a name with no extension or with one the table does not list.
int32_t teps__iconforfile(const std::string& filename) { return teps__iconforfileex(filename, 170); }

// The extension table by key, the first entry of a key kept. A list asks for the icon of every
// row it paints, so the lookup is one hash rather than a walk of the table.
static const std::unordered_map<std::string_view, int32_t>& extensionicons() {
  static const std::unordered_map<std::string_view, int32_t> m = [] {
    std::unordered_map<std::string_view, int32_t> t;
    // emplace leaves a key that is already there alone, which is what makes the first row win.
    // Assigning through the index operator would make the last one win.
    for (const auto& k : kExtensions) t.emplace(k.key, k.icon);
    return t;
  }();
  return m;
}

int32_t teps__iconforfileex(const std::string& filename, int32_t defaulticon) {
  try {
    // The extension comes in lower case, as every key is.
    const std::string ext = io__extlower(filename);
    if (ext.empty()) return defaulticon;
    const auto& m = extensionicons();
    // Song.MP3 gives mp3 and so icon 172. The view is needed just for the lookup, while ext is
    // alive.
    if (auto it = m.find(std::string_view(ext)); it != m.end()) return it->second;
  } catch (...) {
  }
  return defaulticon;
}

// The tests run from the special to the general: no path, a root, a drive, a known folder, then
// the plain folder icon 37, which is also the answer after a failure.
int32_t teps__iconforfolder(const std::string& path) {
  try {
    const std::string p = io__asfolder(path);
    if (p.empty()) return 3;
    if (p.size() == 1 && (p[0] == '/' || p[0] == '\\')) return 9;
    if (p.size() == 3) {
      const std::string type = io__drivetype(p);
      if (type == "cd") return 67;
      if (type == "removable" || type == "floppy" || type == "network" || type == "nn") return 68;
      return 9;
    }
    static const textkey kFolders[] = {{"program", 7},  {"storage", 511}, {"settings", 33}, {"images", 28},
                                       {"cursors", 29}, {"schemes", 71},  {"temp", 511},    {"startmenu", 70},
                                       {"desktop", 40}, {"programs", 41}};
    // The first match wins, so if two keys name the same folder the earlier row sets the icon.
    // sameascii needs equal lengths, so the stored folder must end in the same separator as the
    // path. A key whose folder comes back empty is skipped.
    for (const auto& f : kFolders) {
      const std::string cached = gui__folder(f.key);
      if (!cached.empty() && sameascii(p, cached.c_str())) return f.icon;
    }
  } catch (...) {
  }
  return 37;
}
