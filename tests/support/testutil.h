// Small helpers shared by the tests.
#pragma once
#include <functional>
#include <optional>
#include <string>

// The build tree the tests run for. One set of test programs serves two trees (the checked tree
// compiles them, the Release tree links the same objects with its own framework), so the tree is
// taken from the TW_BUILD_DIR environment variable the test runner sets, else the compiling tree.
const char* tw__builddir();
// True when the process runs with AddressSanitizer (the checked tree); test code itself is not
// instrumented, so this is asked at run time.
bool tw__sanitized();

// A fresh empty folder under the build tree for one test's fixtures.
std::string tw__testdir(const std::string& name);

// Whole-file helpers for fixtures made by outside tools (empty text when the file is missing).
std::string tw__readall(const std::string& path);
void tw__writeall(const std::string& path, const std::string& bytes);
// Runs a shell command and gives what it wrote to standard output.
std::string tw__capture(const std::string& cmd);

// The program's Windows-form name for a Linux path ("C:" is the root, "\\" the separator).
inline std::string tw__winpath(const std::string& path) {
  std::string s = "C:" + path;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// A name Windows could hold: not empty, at most 255 bytes, no reserved or control character, no
// blank or dot at the end.
bool tw__legalwinname(const std::string& name);

// Sets or clears an environment variable for one scope and puts the old value back.
struct tw__envvar {
  std::string name;
  std::optional<std::string> old;
  tw__envvar(const char* n, const std::optional<std::string>& v);
  ~tw__envvar();
  tw__envvar(const tw__envvar&) = delete;
  tw__envvar& operator=(const tw__envvar&) = delete;
};

// Runs `work` in a forked child, as another process; true when the child ended normally with 0.
bool tw__inchild(const std::function<void()>& work);
