// Runs a fuzz target over every file of a seed folder, so that inputs that once crashed stay fixed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A seed folder that is missing or holds no file is an error: a renamed or emptied corpus would
// otherwise pass while replaying nothing.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int files = 0;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed folder or file>...\n", argv[0]);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    fs::path root(argv[i]);
    std::error_code ec;
    if (!fs::exists(root, ec)) {
      std::fprintf(stderr, "no seeds at %s\n", argv[i]);
      return 1;
    }
    std::vector<fs::path> paths;
    if (fs::is_directory(root)) {
      for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.push_back(root);
    }
    if (paths.empty()) {
      std::fprintf(stderr, "no seed files in %s\n", argv[i]);
      return 1;
    }
    for (auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++files;
    }
  }
  // An empty input always runs too.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("replayed %d inputs\n", files);
  return 0;
}
