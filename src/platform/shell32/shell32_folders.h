// shell32 special folders: the user's desktop, documents, music, pictures and videos from the XDG
// user dirs (~/.config/user-dirs.dirs, falling back to $HOME/Desktop and so on), application data
// in $XDG_CONFIG_HOME (or ~/.config), programs and Start menu in ~/.local/share/applications,
// Startup in ~/.config/autostart. Item lists are our own: one item holding the Linux path.
#pragma once
#include <string>

#include "platform/win32.h"

namespace shell32 {
HRESULT SHGetSpecialFolderLocation(HWND hwnd, INT csidl, PIDLIST_ABSOLUTE* ppidl);
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
HRESULT SHGetMalloc(IMalloc** ppMalloc);
}  // namespace shell32

// Linux path of a special folder, or empty when the id has none here. The user's own folders
// (desktop, documents, music, ...) are answered only when they exist; the configuration folders and
// those the desktop keeps for launchers (programs, Start menu, Startup) are answered whether or not
// they exist yet. Asking never makes a folder: callers that write there make what they need.
std::string plat__specialfolder(int csidl);
// The folder one key of a user-dirs.dirs text names (KEY="$HOME/Name" or KEY="/absolute"; the last
// entry of a key wins), or empty when the key is absent or in neither form.
std::string plat__userdirsentry(const std::string& text, const std::string& key, const std::string& home);
// Memory of the shell's allocator (what SHGetMalloc's Free releases).
void* plat__shellalloc(size_t size);
