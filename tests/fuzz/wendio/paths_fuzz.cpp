// The path and name routines over arbitrary bytes: no crash, and the invariants the rest of the
// file system relies on (a safe name holds no unsafe character, a path splits into folder and name
// that join back, the portable form turns back into the path, extensions never hold separators).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wendio/filetypes.h"
#include "wendio/paths.h"
#include "wendwin/binder.h"

namespace {
const int started = (win__apistart(), 0);

void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string s(reinterpret_cast<const char*>(data), size);
  check(io__folderpart(s) + io__filename(s) == s);
  const std::string safe = io__safefilename(s);
  check(safe.size() == s.size());
  for (unsigned char c : safe) check(c >= 32 && std::string("\"$*/:;<>?@\\|").find(static_cast<char>(c)) == std::string::npos);
  std::string p;
  io__safepath(s, true, p);
  check(p.size() == s.size());
  for (size_t i = 2; i < p.size(); ++i) check(p[i] != '/' && p[i] != '*' && p[i] != '?');
  // A path the check passes holds no climbing form and no wildcard.
  if (!io__badpathorwild(s)) check(s.find("..\\") == std::string::npos && s.find("../") == std::string::npos &&
                                   s.find('*') == std::string::npos && s.find('?') == std::string::npos);
  for (const std::string& e : {io__ext(s, false), io__extraw(s), io__extpart(s, false)})
    check(e.find('\\') == std::string::npos && e.find('/') == std::string::npos);
  check(io__removeext(s).size() <= s.size());
  check(!io__lastpart(s).empty());
  check(io__fromportablepath(io__toportablepath(s)).size() == s.size());
  check(io__addslash(s).back() == '\\');
  io__asfolder(s);
  std::string caption, key, masks, out;
  io__filetype(s, caption, key, masks, true);
  io__fixsaveext(s, "jpg;png+gif", false, true, out);
  io__fixsaveext(s, s, true, true, out);
  return 0;
}
