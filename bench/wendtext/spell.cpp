// Spell lookups against libhunspell with Debian's American English dictionary, in the same run:
// the words of a text taken from Debian's word list (every tenth word misspelt by a swap of two
// letters), each looked up once per iteration. Goal: as fast as the peer (ratio 1.0).
#include <hunspell/hunspell.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/pathmap.h"
#include "wenddoc/codepage.h"
#include "wendfast/frame.h"
#include "wendio/iohooks.h"
#include "wendtext/spell.h"
#include "wendwin/wendwin.h"
#include "../ratio.h"

namespace {

const std::string kDict = "/usr/share/dict/american-english";
const std::string kAff = "/usr/share/hunspell/en_US.aff", kDic = "/usr/share/hunspell/en_US.dic";

std::string& benchroot() {
  static std::string r;
  return r;
}

// The words to look up, in UTF-8 (for the peer) and in Windows-1252 (ours).
struct twords {
  std::vector<std::string> utf8, cp1252;
};

const twords& words() {
  static twords w;
  if (!w.utf8.empty()) return w;
  std::ifstream f(kDict);
  std::vector<std::string> all;
  for (std::string line; std::getline(f, line);)
    if (!line.empty() && line.find('\'') == std::string::npos) all.push_back(line);
  std::mt19937 g(83);
  for (int i = 0; i < 20000 && !all.empty(); ++i) {
    std::string s = all[g() % all.size()];
    if (i % 10 == 0 && s.size() > 3) std::swap(s[1], s[2]);
    std::string c;
    cp__utf8tocp1252text2(s, c);
    w.utf8.push_back(s);
    w.cp1252.push_back(c);
  }
  return w;
}

// Our lists live in a storage folder of the benchmark's own: the word list as "main.dic".
bool setupours() {
  static bool done = false, ok = false;
  if (done) return ok;
  done = true;
  win__apistart();
  fd__start();
  benchroot() = std::filesystem::temp_directory_path().string() + "/tw-bench-spell-" + std::to_string(::getpid());
  std::filesystem::create_directories(benchroot() + "/settings");
  std::ifstream f(kDict, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string c;
  cp__utf8tocp1252text2(ss.str(), c);
  std::ofstream(benchroot() + "/settings/main.dic", std::ios::binary) << c;
  io__hooks h = io__gethooks();
  h.storagefolder = [](const std::string& sub, std::string& path) {
    path = plat__pathtowin(benchroot() + "/" + sub) + "\\";
  };
  io__sethooks(h);
  spell__load();
  ok = spell__list(0) && spell__list(0)->count > 100000;
  return ok;
}

void cleanup() {
  spell__unload();
  std::error_code ec;
  if (!benchroot().empty()) std::filesystem::remove_all(benchroot(), ec);
}

void BM_ours_spell(benchmark::State& state) {
  if (!setupours()) {
    state.SkipWithError("the word list is not installed");
    return;
  }
  const auto& w = words().cp1252;
  spell__known(w[0]);  // the index is built once, on the first look-up
  int64_t known = 0;
  for (auto _ : state)
    for (const std::string& s : w) known += spell__known(s);
  benchmark::DoNotOptimize(known);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.size()));
}

void BM_hunspell_spell(benchmark::State& state) {
  Hunhandle* h = Hunspell_create(kAff.c_str(), kDic.c_str());
  if (!h) {
    state.SkipWithError("hunspell's dictionary is not installed");
    return;
  }
  const auto& w = words().utf8;
  int64_t known = 0;
  for (auto _ : state)
    for (const std::string& s : w) known += Hunspell_spell(h, s.c_str()) != 0;
  benchmark::DoNotOptimize(known);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.size()));
  Hunspell_destroy(h);
}

}  // namespace

BENCHMARK(BM_ours_spell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hunspell_spell)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_ours_spell", "BM_hunspell_spell", 1.0);
BENCH_RATIO_FINALLY(cleanup);
BENCH_RATIO_MAIN()
