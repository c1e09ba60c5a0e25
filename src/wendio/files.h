// Whole-file reading and writing, copies, deletion, existence and size tests, backup names and file
// times. Files are read and written whole or in one contiguous piece, into or out of a byte buffer
// (tstr8 or tstr9) held for the call, through the open-file cache. Names starting with "!" go to the
// RAM disk. Error texts: "Task failed", "File not found", "Bad file name", "Out of memory",
// "Out of disk space", "File in use / access denied", "Path not found".
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "wendroot/str.h"

constexpr int64_t io__staging = 65536;        // bytes per ReadFile/WriteFile
constexpr int64_t io__copypass = 5000000;     // bytes per copy pass
constexpr int64_t io__maxread = 2147483647;   // bytes in one read

// Reading.
bool io__readfilepart(const std::string& name, tstrvar buffer, bool append, std::string& error, int64_t& size,
                      int64_t& pos, int64_t limit, double& date);
bool io__readfilerange(const std::string& name, tstrvar buffer, std::string& error, int64_t& size, int64_t& pos,
                       int64_t limit, double& date);
bool io__readfile(const std::string& name, tstrvar buffer, std::string& error);
bool io__readfilex(const std::string& name, tstrvar buffer, bool append, std::string& error);
bool io__loadfile(const std::string& name, tstrvar buffer, std::string& error);
bool io__readtextfile(const std::string& name, std::string& text, std::string& error);
std::string io__readtext(const std::string& name);

// Writing. A write in replace mode goes to a temporary file beside the target, is flushed and then
// renamed over the target, so a failed save leaves the old file as it was.
bool io__writefilepart(const std::string& name, tstrvar buffer, bool replace, int64_t offset, std::string& error);
bool io__writefile(const std::string& name, tstrvar buffer, std::string& error);
bool io__writetextfile(const std::string& name, const std::string& text, std::string& error);

// Tests and small operations.
bool io__hasfilename(const std::string& name);
bool io__findfile(const std::string& name);
bool io__fileexists(const std::string& name);
// Why a file that io__fileexists did not find cannot be opened: "File name too long" when the
// system refuses its path for its length (a file deeper than Windows paths reach), else
// "File not found".
std::string io__notfoundtext(const std::string& name);
int64_t io__filesize(const std::string& name);
int64_t io__filesizeofhandle(intptr_t handle);
bool io__deletefile(const std::string& name);
bool io__deletediskfile(const std::string& name);
void io__setattributes(const std::string& name, uint32_t attributes);
bool io__copyfile(const std::string& source, const std::string& target, std::string& error);
// A free path for a backup copy below the storage's "backups" folder; false (and empty) when no
// free name was found or the storage folder is not available.
bool io__backupname(const std::string& name, std::string& path);
// True when both names lead to the same file (volume and file index), whatever their spelling.
bool io__samefile(const std::string& a, const std::string& b);

// File times to the framework's local date-time values.
double io__filetimetodate(const FILETIME& ft);
double io__filetimetodate2(const FILETIME& ft);
double io__handledate(intptr_t handle);
