// Path texts come from playlists, dropped names and settings: splitting, mapping, name conversion,
// wildcard matching and the user-dirs reader must take any bytes. Any Linux name has a legal
// Windows form.
#include <cstdint>
#include <string>

#include "platform/core/pathmap.h"
#include "platform/core/winnames.h"
#include "platform/kernel32/kernel32_find.h"
#include "platform/shell32/shell32_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  // First NUL separates a name from a pattern.
  size_t cut = in.find('\0');
  std::string a = in.substr(0, cut);
  std::string b = cut == std::string::npos ? a : in.substr(cut + 1);

  plat__winpath p;
  if (plat__pathsplit(a, p, true) == 0) {
    for (const auto& part : p.parts)
      if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) __builtin_trap();
  }
  std::string lx = plat__pathtolinuxlexical(a);
  if (!lx.empty() && lx[0] != '/') __builtin_trap();
  std::string w = plat__pathtowin("/" + a);
  if (w.compare(0, 3, "C:\\") != 0) __builtin_trap();
  plat__nametolinux(plat__nametowin(a));
  plat__namekind kind;
  const std::string form = plat__namebase(a, kind);
  if (form.empty() || form.size() > plat__winnamemax || form.back() == ' ' || form.back() == '.') __builtin_trap();
  for (unsigned char c : form)
    if (c < 32 || c == 127 || std::string("\\/:*?\"<>|").find((char)c) != std::string::npos) __builtin_trap();
  if (kind == plat__namekind::same && form != a) __builtin_trap();
  const std::string suffixed = plat__namesuffixed(form, 12);
  if (suffixed.size() > plat__winnamemax || suffixed.find("~12") == std::string::npos) __builtin_trap();
  plat__namelistable(a);
  plat__wildmatch(a, b);
  plat__userdirsentry(in, "XDG_MUSIC_DIR", "/home/u");
  return 0;
}
