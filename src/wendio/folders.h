// Special folders, folders, drives, unique names and shell shortcuts. Every folder path these
// routines give ends with "\".
#pragma once
#include <cstdint>
#include <string>

// Special folders by shell folder id. True when a path longer than 2 characters came back; a
// folder the shell cannot resolve is a failure (empty path), never a stand-in folder.
bool io__specialfolder(int32_t id, std::string& path);
bool io__desktopfolder(std::string& path);    // id 0
bool io__programsfolder(std::string& path);   // id 2
bool io__startupfolder(std::string& path);    // id 7
bool io__startmenufolder(std::string& path);  // id 11
bool io__appdatafolder(std::string& path);    // id 26
void io__windowsfolder(std::string& path);
void io__windowsdrive(std::string& text);
void io__systemfolder(std::string& path);
// A program the system ships ("mspaint.exe"): its full name in the system folder or, failing that,
// the Windows folder. False, with the path empty, where neither holds it.
bool io__findsystemprogram(const std::string& name, std::string& path);
void io__tempsysfolder(std::string& path);
// The storage sub-folders "settings" and "temp" (through the shell's hook; empty without it).
void io__settingsfolder(std::string& path);
void io__tempfolder(std::string& path);
// The program's own path (command-line parameter 0).
std::string io__exepath();
void io__exepath(std::string& path);

// Folders.
bool io__folderexistsraw(const std::string& path);
bool io__folderexists(const std::string& path);
bool io__makefolder(const std::string& path);
bool io__makepath(const std::string& path);
bool io__removefolder(const std::string& path);

// Drives.
void io__drivespresent(bool (&present)[26]);
bool io__driveready(const std::string& path);
std::string io__drivetype(const std::string& path);
void io__drivecaption(const std::string& path, bool withletter, std::string& caption);

// Unique names: prefix-MMMMMMMMMM-CCCCCCCCCC.ext (module handle, process-wide counter).
void io__uniquename(const std::string& prefix, const std::string& ext, std::string& name);

// Shell shortcuts. Failures are swallowed; callers look for the link file.
void io__makeshortcut(const std::string& linkfile, const std::string& target, const std::string& arguments,
                      const std::string& iconfile);
// Mode 0: exists?  1: make when missing, then exists?  2: delete.  Other modes: false.
bool io__programslink(int32_t mode);
bool io__desktoplink(int32_t mode);
bool io__startuplink(int32_t mode);
