// Storage folders and the root settings file.
#include "wendshell/storage.h"

#include <algorithm>
#include <vector>

#include "platform/core/pathmap.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"
#include "wendwin2/search.h"

namespace {

// Set by app__loadsettings. While it is false app__savesettings refuses to write, so a store that
// was not read yet cannot overwrite the file.
bool settingsloaded = false;
bool settingsvalidated = false;
// Stays set for the rest of the run. Once true, app__folderpath answers with the application-data
// location even when exeonly is asked for.
bool fellback = false;
bool provedwritable = false;  // the storage beside the program took a probe file this run

bool isfolder(const std::string& path) {
  // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the directory bit is
  // tested; otherwise a missing path would pass as a folder.
  const DWORD a = win____GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A failure to create is swallowed here; a caller that must know the outcome asks isfolder
// afterwards.
void make(const std::string& path) {
  try {
    app__hooks().makefolder(path);
  } catch (...) {
  }
}

// Whether the storage beside the program can keep the program's files: it exists, and its settings
// folder takes a new file (an installed program's folder, or a storage folder another user made,
// exists but refuses them). Asked until it once succeeds.
bool ownstorageusable(const std::string& root) {
  // Only success is remembered. After a failed probe the next creating request probes again,
  // unless fellback was set in the meantime.
  if (provedwritable) return true;
  if (!isfolder(root)) return false;
  const std::string settings = root + "settings\\";
  make(settings);
  try {
    provedwritable = isfolder(settings) && app__hooks().canwrite(settings);
  } catch (...) {
    provedwritable = false;
  }
  return provedwritable;
}

// Gives an empty string when no application-data folder is known, and callers must test for that.
// The base has to end with a separator already: "D:\Data\" and app.exe give
// "D:\Data\app.exe_storage\".
std::string packagedroot() {
  std::string base;
  app__hooks().appdatafolder(base);
  if (base.empty()) return std::string();
  return base + app__exename() + "_storage\\";
}

}  // namespace

// In "C:\Tools\app.exe" the last separator is at index 8, so the name starts at index 9. A path
// without a separator is returned whole.
std::string app__exename() {
  const std::string exe = plat__exepath();
  const size_t cut = exe.find_last_of("\\/:");
  return cut == std::string::npos ? exe : exe.substr(cut + 1);
}

void app__exefolder(bool, std::string& path) {
  path.clear();
  try {
    const std::string exe = plat__exepath();
    const size_t cut = exe.find_last_of("\\/:");
    // Taking cut + 1 characters keeps the separator, because callers append names directly.
    // Without a separator the path stays empty.
    if (cut != std::string::npos) path = exe.substr(0, cut + 1);
  } catch (...) {
  }
}

bool app__storagefellback() { return fellback; }

// Settles the root first and then appends subname. The root is the application-data location for a
// packaged or fallen-back run, the program folder itself for exeonly, and otherwise the storage
// folder beside the program. Only a creating call may decide the fallback.
void app__folderpath(const std::string& subname, bool create, bool exeonly, std::string& path) {
  path.clear();
  try {
    if (apppackaged || fellback) {
      path = packagedroot();
      // Leaving here keeps an unknown root from turning subname into a relative path such as
      // "temp\".
      if (path.empty()) return;
      if (create) make(path);
    } else {
      app__exefolder(false, path);
      if (!exeonly) {
        path += app__exename() + "_storage\\";
        if (create) {
          make(path);
          // The program's own folder cannot take the storage (an installed program, a folder
          // made by another user): use the application-data location from now on.
          if (!ownstorageusable(path)) {
            const std::string alt = packagedroot();
            if (!alt.empty()) {
              make(alt);
              if (isfolder(alt)) {
                // The move happens only when the other folder really exists. If it could not be
                // made, path keeps the program's own location and a later creating call tries
                // again.
                fellback = true;
                path = alt;
              }
            }
          }
        } else if (!isfolder(path)) {
          // A lookup without create makes nothing and leaves fellback alone. It answers with the
          // other location only when the own folder is absent and the other one already exists.
          const std::string alt = packagedroot();
          if (!alt.empty() && isfolder(alt)) path = alt;
        }
      }
    }
    if (!subname.empty()) {
      path += subname + "\\";
      if (create) make(path);
    }
  } catch (...) {
  }
}

void app__storageroot(bool create, std::string& path) { app__folderpath("", create, false, path); }
void app__storage(std::string& path) { app__folderpath("", true, false, path); }
void app__storagesub(const std::string& subname, bool create, std::string& path) {
  app__folderpath(subname, create, false, path);
}
void app__storagefolder(const std::string& subname, std::string& path) { app__folderpath(subname, true, false, path); }
// With exeonly the subfolder is made directly beside the executable and no storage folder is
// created or probed, unless the run is packaged or has fallen back.
void app__storagefolderex(const std::string& subname, bool exeonly, std::string& path) {
  app__folderpath(subname, true, exeonly, path);
}
void app__tempfolder(bool create, std::string& path) { app__folderpath("temp", create, false, path); }
void app__settingsfolder(bool create, std::string& path) { app__folderpath("settings", create, false, path); }
void app__schemesfolder(bool create, std::string& path) { app__folderpath("schemes", create, false, path); }
void app__cursorsfolder(bool create, std::string& path) { app__folderpath("cursors", create, false, path); }
void app__imagesfolder(bool create, std::string& path) { app__folderpath("images", create, false, path); }

void app__settingsfileex(const std::string& file, bool create, std::string& path) {
  path.clear();
  try {
    app__settingsfolder(create, path);
    // Only the name part: "..\..\x.ini" stays inside the settings folder.
    const size_t cut = file.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
    // These two names contain no separator to cut at, so they are dropped here. The result is then
    // the settings folder itself, as it is for an empty file name.
    if (name == "." || name == "..") name.clear();
    path += name;
  } catch (...) {
  }
}

void app__settingsfile(const std::string& file, std::string& path) { app__settingsfileex(file, true, path); }

void app__sweepstorage() {
  try {
    std::string root;
    app__storageroot(false, root);
    if (root.empty() || !isfolder(root)) return;
    // The root is swept too, the search goes one level deep, and the list stops at 1000 entries
    // with the root included. Sweeping starts after the search is closed, so nothing is deleted in
    // the middle of the enumeration.
    std::vector<std::string> folders{root};
    TSearchRec rec;
    if (win__findfirst(root + "*", 0x16, rec) == 0) {
      do {
        if ((rec.attributes & FILE_ATTRIBUTE_DIRECTORY) && rec.name != "." && rec.name != "..")
          folders.push_back(root + rec.name + "\\");
      } while (folders.size() < 1000 && win__findnext(rec) == 0);
      win__findclose(rec);
    }
    for (const std::string& f : folders) app__hooks().sweepsaves(f);
  } catch (...) {
  }
}

bool app__loadsettings() {
  try {
    if (!appsettings) return false;
    std::string path;
    app__storagefolder("settings", path);
    path += "settings.ini";
    std::string data;
    // A file that cannot be read counts as empty text and the load still succeeds, so a first run
    // is able to save later.
    if (!app__hooks().readfile(path, data)) data.clear();
    appsettings->fromtext(obj__selfref(str__newtemptext(data)));
    settingsloaded = true;
    return true;
  } catch (...) {
    return false;
  }
}

bool app__savesettings() {
  try {
    if (!appsettings || !settingsloaded) return false;
    app__validatesettings();
    std::string path;
    app__storagefolder("settings", path);
    path += "settings.ini";
    // Without the whole text the old file stays as it is.
    tstr8* text = appsettings->astext();
    if (!text) return false;
    std::string data = str__text(text);
    // The text object belongs to this function, so it is freed once its content is copied.
    str__free(text);
    return app__hooks().writefile(path, data);
  } catch (...) {
    return false;
  }
}

// Builds a fresh copy from the declarations: "nam.x" declares setting x, "cla.x" gives its class,
// and "def.x", "min.x" and "max.x" its default and limits. Stored entries that are not declared
// never reach the copy, so the swap drops them.
void app__validatesettings() {
  if (settingsvalidated || !appsettings || !appsettingsdecl) return;
  tvars8* t = nullptr;
  try {
    settingsvalidated = true;
    t = vars__new(0);
    if (!t) {
      settingsvalidated = false;
      return;
    }
    int32_t pos = 0, declared = 0;
    std::string name;
    while (appsettingsdecl->nextname(pos, name)) {
      if (name.size() <= 4 || txt__lower(name.substr(0, 4)) != "nam.") continue;
      const std::string x = name.substr(4);
      const int32_t cls = appsettingsdecl->getint("cla." + x);
      // Only classes 0 to 3 put an entry into the copy, so only these count towards the total
      // compared at the end.
      if (cls >= 0 && cls <= 3) ++declared;
      const bool stored = appsettings->exists(x);
      switch (cls) {
        case 0:
          t->setbool(x, stored ? appsettings->getbool(x) : appsettingsdecl->getbool("def." + x));
          break;
        case 1: {
          int32_t v = stored ? appsettings->getint(x) : appsettingsdecl->getint("def." + x);
          // With limits 0 and 100 a stored 250 stays 250 here and becomes 100 in the next line.
          // The upper limit is applied last, so it wins if the two contradict each other.
          v = std::max(v, appsettingsdecl->getint("min." + x));
          v = std::min(v, appsettingsdecl->getint("max." + x));
          t->setint(x, v);
          break;
        }
        case 2: {
          std::string v = stored ? appsettings->gettext(x) : std::string();
          // A stored but empty text is treated like a missing one and gets the default.
          if (v.empty()) v = appsettingsdecl->gettext("def." + x);
          t->settext(x, v);
          break;
        }
        case 3: {
          int64_t v = stored ? appsettings->getint64(x) : appsettingsdecl->getint64("def." + x);
          v = std::max(v, appsettingsdecl->getint64("min." + x));
          v = std::min(v, appsettingsdecl->getint64("max." + x));
          t->setint64(x, v);
          break;
        }
        default:
          break;
      }
    }
    // The live store takes the validated copy's entries only when the copy is complete (a setting
    // it could not take is missing from it); otherwise it keeps its values and the next save
    // validates again. Taking the entry buffer over needs no memory, so it cannot fail half-way.
    int32_t held = 0;
    pos = 0;
    while (t->nextname(pos, name)) ++held;
    if (held == declared && t->core && appsettings->core)
      std::swap(appsettings->core, t->core);
    else
      settingsvalidated = false;
  } catch (...) {
  }
  // After a swap the copy holds the old entries, so they are released here with it; without one
  // this drops the unused copy.
  obj__freeandnil(t);
}

void app__storagetestreset() {
  settingsloaded = false;
  settingsvalidated = false;
  fellback = false;
  provedwritable = false;
}
