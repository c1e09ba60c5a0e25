// Test seams of the layer's file system: failure injection, the executable path and shell starts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/win32_base.h"

// The next `count` calls of `function` ("CreateFileA", "ReadFile", "WriteFile", "DeleteFileA",
// "CreateDirectoryA", "RemoveDirectoryA", "SetFileAttributesA", "GetFileAttributesA",
// "FindFirstFileA", "FlushFileBuffers", "SetFilePointer") fail with `error` without touching the disk.
// With `namepart`, only calls whose path contains that text count (name-taking calls).
void plat__testfail(const std::string& function, DWORD error, int count = 1, const std::string& namepart = "");
// Writes succeed for `bytes` more bytes; the write that would pass them writes up to the limit and
// fails with `error` (a disk filling up part-way).
void plat__testfailwriteafter(uint64_t bytes, DWORD error = ERROR_DISK_FULL);
// Clears every armed failure.
void plat__testfailreset();
// Number of file objects alive (open file handles of the layer).
size_t plat__testopenfiles();
// The Unicode library the layer opens on the first name outside Windows-1252 (nullptr: the real one).
// It is opened once a run, so this counts only before that.
void plat__testunicodelibrary(const char* name);
// The executable path as a Linux path (empty: the real one).
void plat__testsetexepath(const std::string& linuxpath);
// While set, ShellExecuteA hands the program and arguments it would start to `spawn` instead of
// starting them; `spawn` answers whether the start worked. An empty function restores real starts.
void plat__testshellspawn(std::function<bool(const std::vector<std::string>& argv)> spawn);

// Read by the layer: true (and one failure used up) when this call must fail; `error` is then set.
bool plat__filemustfail(const char* function, std::string_view name, DWORD& error);
// Read by the layer before a write of `want` bytes: how many may be written; `error` is set when
// fewer than `want` may.
uint64_t plat__filewriteallowance(uint64_t want, DWORD& error);
// Counter of live file objects, kept by the file object.
void plat__fileobjectcount(int delta);
// The exe path override, or empty.
std::string plat__testexepath();
// The spawn override, or an empty function.
std::function<bool(const std::vector<std::string>&)> plat__testspawner();
