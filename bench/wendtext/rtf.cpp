// Reading a 20 MB RTF file written the way a word processor writes it (a full header, then
// paragraphs of runs with their formatting words, hex and Unicode escapes) against `unrtf --text`
// turning the same file into text in the same run. Ours reads into the universal document, and
// once more all the way into a text engine. Goal: faster than the peer (ratio below 1).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "wenddoc/rtf.h"
#include "wenddoc/unidoc.h"
#include "wendfast/frame.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"
#include "wendtext/doctypes.h"
#include "wendwin/wendwin.h"
#include "../ratio.h"

extern char** environ;

namespace {

// 20,971,520 bytes, a lower bound: rtftext() adds whole paragraphs until it is reached, then the
// closing text.
constexpr size_t kSize = 20u << 20;

// Built on the first call and returned by reference afterwards, so our readers and the file given
// to unrtf hold identical bytes.
const std::string& rtftext() {
  static std::string s;
  if (!s.empty()) return s;
  s =
      "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
      "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\froman\\fprq2\\fcharset2 Symbol;}"
      "{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}}\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\n"
      "{\\stylesheet{\\s0\\snext0\\rtlch\\af5\\afs24\\alang1081 \\ltrch\\lang1033\\langfe2052\\hich\\af3\\loch"
      "\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\f3\\fs24\\lang1033\\kerning1\\dbch\\af5\\langfe2052 Normal;}}"
      "{\\*\\generator a word processor}{\\info{\\creatim\\yr0\\mo0\\dy0\\hr0\\min0}}\\deftab709\n";
  std::mt19937 g(7141);
  const char* runs[] = {"{\\loch\nPlain words of a paragraph }", "{\\loch\\b\\loch\nbold}", "{\\loch\n and }",
                        "{\\loch\\cf3\\fs36\\chcbpat4\\loch\nred big}", "{\\loch\\strike\\i\\ul\\ulc0\\loch\nstruck}",
                        "{\\loch\n caf\\u233\\'e9 \\u8364\\'80 \\u8220\\'93q\\u8221\\'94 \\u8212\\'97 }",
                        "{\\loch\\tab tab\\line next}"};
  const char* para =
      "\n\\par \\pard\\plain \\s0\\rtlch\\af5\\afs24\\alang1081 \\ltrch\\lang1033\\langfe2052\\hich\\af3\\loch"
      "\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\f3\\fs24\\lang1033\\kerning1\\dbch\\af5\\langfe2052\\ql\\ltrpar";
  // The spare 1024 bytes cover the overshoot: at most ten runs of up to 66 bytes, one paragraph
  // break of 176 and the closing text, so the string does not reallocate while growing.
  s.reserve(kSize + 1024);
  // Skips the six characters of the newline and "\par ", since no paragraph precedes the first
  // one; the text begins at \pard.
  s += para + 6;
  while (s.size() < kSize) {
    // Three to ten runs per paragraph; the count is drawn once, before the runs are picked.
    for (int i = 0, n = 3 + int(g() % 8); i < n; ++i) s += runs[g() % 7];
    s += para;
  }
  // The brace closes the group opened by {\rtf1 at the very start.
  s += "\n\\par }";
  return s;
}

// Writes the file on the first call. The process id in its name keeps simultaneous runs apart, and
// TMPDIR counts only if it is an absolute path.
const std::string& rtffile() {
  static std::string path;
  if (path.empty()) {
    const char* t = std::getenv("TMPDIR");
    path = std::string(t && t[0] == '/' ? t : "/tmp") + "/tw-bench-rtf-" + std::to_string(::getpid()) + ".rtf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << rtftext();
  }
  return path;
}

void removefile() {
  if (!rtffile().empty()) std::remove(rtffile().c_str());
}

// Started on first use: the layer's tables are complete only once static set-up is over.
void start() {
  static const int started = (win__apistart(), fd__start(), doc__textstart(), 0);
  (void)started;
}

void BM_ours_rtf_to_unidoc(benchmark::State& state) {
  start();
  tstr8* src = str__newtext(rtftext());
  // One document takes the result of every iteration, so the count reported below is that of the
  // last read.
  tunidoc* d = doc__newunidoc();
  for (auto _ : state) {
    rtf__read(src, d);
    benchmark::DoNotOptimize(d->count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src->len64());
  state.counters["characters"] = d->count;
  obj__freeandnil(d);
  obj__freeandnil(src);
}

void BM_ours_rtf_to_engine(benchmark::State& state) {
  start();
  tstr8* src = str__newtext(rtftext());
  ttextcore* t = doc__newtextcore();
  for (auto _ : state) {
    t->load(src, "");
    benchmark::DoNotOptimize(t->len());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src->len64());
  state.counters["characters"] = t->len();
  obj__freeandnil(t);
  obj__freeandnil(src);
}

void BM_unrtf_text(benchmark::State& state) {
  if (access("/usr/bin/unrtf", X_OK) != 0) {
    state.SkipWithError("unrtf is not installed");
    return;
  }
  // Fetched before the loop, so that building and writing the file is not timed.
  const std::string path = rtffile();
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptors 1 and 2 of the child go to /dev/null, so the converted text neither fills the
    // terminal nor mixes with the benchmark's report.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"unrtf", "--text", path.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns zero on success and an error number otherwise, so pid is waited for only
    // when a child exists. The wait also makes the iteration last until the conversion ends,
    // process start included.
    if (posix_spawn(&pid, "/usr/bin/unrtf", &fa, nullptr, const_cast<char**>(argv), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&fa);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtftext().size()));
}

}  // namespace

BENCHMARK(BM_ours_rtf_to_unidoc)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ours_rtf_to_engine)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_unrtf_text)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCH_RATIO("BM_ours_rtf_to_unidoc", "BM_unrtf_text", 1.0);
BENCH_RATIO("BM_ours_rtf_to_engine", "BM_unrtf_text", 1.0);
BENCH_RATIO_FINALLY(removefile);
BENCH_RATIO_MAIN()
