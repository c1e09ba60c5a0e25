// Folder scans and listings: file and folder names below a folder into a text list (optionally
// through every sub-folder), and one folder's contents into a file-list table the way the file
// navigator shows it (crumbs, folders, files), or the places page for an empty folder name.
//
// Masks are ";"-separated file masks; empty include masks mean "*". Recursive scans never descend
// into linked folders (reparse points), so a link loop or a link to the root cannot run away.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendroot/str.h"

class tdynamicstring;

constexpr int64_t io__sizemax = 999999999999999999LL;

// ---- What the listings need from units above the file system ---------------------------------
// One RAM-disk element of a folder.
struct io__ramentry {
  std::string name;   // element name, no path
  bool folder = false;
  int64_t size = 0;   // bytes held (files)
  double date = 0;    // the slot's date (framework date value)
};

struct io__listhooks {
  // Icon number of a folder's own picture, or of the folder by its kind (load flag 1 reads the
  // picture). Default: 0.
  int32_t (*folderslot)(const std::string& path, int32_t load) = nullptr;
  // Icon number shown for a file name by its extension. Default: 170 (unknown type).
  int32_t (*iconforfile)(const std::string& name) = nullptr;
  // The elements directly inside a RAM-disk folder. Default: none (the disk is off).
  bool (*ramlist)(const std::string& folder, std::vector<io__ramentry>& entries) = nullptr;
};

io__listhooks io__getlisthooks();
void io__setlisthooks(const io__listhooks& hooks);

// ---- Text-list scans ---------------------------------------------------------------------------
bool io__listfiles(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                   const std::string& masks, const std::string& exclusions);
bool io__listfilesx(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                    const std::string& prefix, const std::string& masks, const std::string& exclusions,
                    int64_t totallimit, int64_t minsize, int64_t maxsize, const std::string& always);
bool io__listfolders(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                     const std::string& masks, const std::string& exclusions);
bool io__listfoldersx(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                      const std::string& prefix, const std::string& masks, const std::string& exclusions);

// ---- Table listings ----------------------------------------------------------------------------
// One folder into the table, finished with the sort code in every case. True when the listing ran
// to its end. Files outside minsize..maxsize are kept only when they match the always-include masks.
// A folder that may not be read lists as empty; `refused` (when given) then gets the error text
// ("File in use / access denied"), and is empty otherwise.
bool io__listfolder(tstrvar table, int32_t sortcode, const std::string& folder, const std::string& masks,
                    const std::string& exclusions, bool crumbs, bool folders, bool files, int64_t minsize,
                    int64_t maxsize, const std::string& always, std::string* refused = nullptr);
bool io__listfolderfiles(tstrvar table, int32_t sortcode, const std::string& folder, const std::string& masks,
                         const std::string& exclusions, bool crumbs, bool folders, bool files,
                         std::string* refused = nullptr);
// The places page: drives, the RAM disk when on, the storage folders and the special folders.
void io__listplaces(tstrvar table);
bool io__filelistplace(const std::string& path, const std::string& caption, tstrvar table);
