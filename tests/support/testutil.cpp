#include "support/testutil.h"

#include <filesystem>

std::string tw__testdir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(TW_BUILD_DIR) / "testdata" / name;
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p.string();
}
