/*
 * Prepares test folders and whole files, swaps environment variables for a scope, and runs shell
 * commands or forked work. Folder paths start from tw__builddir(), which reads the environment at
 * each call, so the same objects can serve either tree. File errors are not reported to the
 * caller.
 */
#include "support/testutil.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

const char* tw__builddir() {
  const char* env = std::getenv("TW_BUILD_DIR");
  return env && *env ? env : TW_BUILD_DIR;
}

bool tw__sanitized() { return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr; }

std::string tw__testdir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(tw__builddir()) / "testdata" / name;
  std::error_code ec;
  // Removing first drops what an earlier run left under the same name. Errors land in ec, so
  // neither call throws.
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p.string();
}

#include <cstdio>
#include <fstream>
#include <sstream>

std::string tw__readall(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void tw__writeall(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string tw__capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool tw__legalwinname(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.back() == ' ' || name.back() == '.') return false;
  // Taken as unsigned, the bytes of a UTF-8 name stay above 127; as signed chars they would be
  // negative and count as control characters.
  for (unsigned char c : name)
    if (c < 32 || c == 127 || std::string("\\/:*?\"<>|").find((char)c) != std::string::npos) return false;
  return true;
}

tw__envvar::tw__envvar(const char* n, const std::optional<std::string>& v) : name(n) {
  // The old value is copied before setenv, which may invalidate the pointer getenv gave.
  if (const char* o = std::getenv(n)) old = o;
  if (v) setenv(n, v->c_str(), 1);
  else unsetenv(n);
}

tw__envvar::~tw__envvar() {
  if (old) setenv(name.c_str(), old->c_str(), 1);
  else unsetenv(name.c_str());
}

bool tw__inchild(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
