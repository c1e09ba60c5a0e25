#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/shell32/shell32_drop.h"

namespace {

struct dropobject : plat__object {
  std::vector<std::string> names;
};

std::mutex g_lock;

// A dropped name is passed on only when every part of it is one a listing would show: names with
// control characters (a line break would split a settings line) are left out. The others go as the
// Windows names their folders list ("\" and ":" replaced, other scripts transliterated).
bool droppable(const std::string& p) {
  if (p.empty() || p[0] != '/') return false;
  size_t i = 1;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i && !plat__namelistable(p.substr(i, j - i))) return false;
    i = j + 1;
  }
  return true;
}
std::set<uintptr_t> g_accepting;

}  // namespace

HDROP plat__dropcreate(const std::vector<std::string>& linuxpaths) {
  try {
    auto d = std::make_shared<dropobject>();
    for (const auto& p : linuxpaths)
      if (droppable(p)) d->names.push_back(plat__pathtowin(p));
    return plat__tohandle<HDROP>(plat__handleadd(d));
  } catch (...) {
    return nullptr;
  }
}

bool plat__dropaccepts(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_accepting.count(reinterpret_cast<uintptr_t>(hwnd)) != 0;
}

namespace shell32 {

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  auto d = plat__handleas<dropobject>(hDrop);
  if (!d) return (plat__setlasterror(ERROR_INVALID_HANDLE), 0);
  if (iFile == 0xFFFFFFFFu) return (UINT)d->names.size();
  if (iFile >= d->names.size()) return 0;
  const std::string& n = d->names[iFile];
  if (!lpszFile) return (UINT)n.size();
  if (cch == 0) return 0;
  size_t k = std::min(n.size(), (size_t)cch - 1);
  std::memcpy(lpszFile, n.data(), k);
  lpszFile[k] = '\0';
  return (UINT)k;
}

VOID DragFinish(HDROP hDrop) {
  if (plat__handleas<dropobject>(hDrop)) plat__handleremove(plat__handlevalue(hDrop));
}

VOID DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  std::lock_guard<std::mutex> g(g_lock);
  uintptr_t v = reinterpret_cast<uintptr_t>(hWnd);
  if (fAccept) {
    g_accepting.insert(v);
  } else {
    g_accepting.erase(v);
  }
}

}  // namespace shell32

static const int reg = (plat__registerexports("shell32", {
  PLAT_EXPORT(shell32, DragQueryFileA),
  PLAT_EXPORT(shell32, DragFinish),
  PLAT_EXPORT(shell32, DragAcceptFiles),
}), 0);
