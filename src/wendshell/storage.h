// Storage folders and the root settings file. Every file the program keeps for itself lives under
// one storage folder: beside the executable for an ordinary run, under the user's application-data
// folder for a packaged run or when the program's own folder cannot take it (an installed program).
// Every path given back ends with a backslash.
#pragma once
#include <string>

void app__folderpath(const std::string& subname, bool create, bool exeonly, std::string& path);
void app__storageroot(bool create, std::string& path);
void app__storage(std::string& path);
void app__storagesub(const std::string& subname, bool create, std::string& path);
void app__storagefolder(const std::string& subname, std::string& path);
void app__storagefolderex(const std::string& subname, bool exeonly, std::string& path);
void app__tempfolder(bool create, std::string& path);
void app__settingsfolder(bool create, std::string& path);
void app__schemesfolder(bool create, std::string& path);
void app__cursorsfolder(bool create, std::string& path);
void app__imagesfolder(bool create, std::string& path);
// The settings folder (created) + the file-name part of file.
void app__settingsfile(const std::string& file, std::string& path);
void app__settingsfileex(const std::string& file, bool create, std::string& path);
// The program folder (the flag is ignored).
void app__exefolder(bool flag, std::string& path);
// The executable's file name with its extension.
std::string app__exename();
// True once the storage moved to the application-data folder because the program folder could not
// take it.
bool app__storagefellback();

// Removes what killed saves left in the storage root and its folders (temporary files of processes
// that ended); the run's start calls it.
void app__sweepstorage();

bool app__loadsettings();
bool app__savesettings();
void app__validatesettings();

// Tests only: forgets loaded, validated and the fallback decision.
void app__storagetestreset();
