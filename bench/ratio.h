// Ratios of paired benchmarks, printed after the usual table of the same run: each pair is our
// routine against its peer doing the same work, and the ratio (our time per iteration over the
// peer's, medians over repetitions) is the figure that counts. A benchmark file declares its pairs
// with BENCH_RATIO(ours, peer, goal) and ends with BENCH_RATIO_MAIN(). A goal above 1 is a
// ceiling on the ratio; a goal between 0 and 1 is a floor on the bandwidth ratio peer/ours (for
// copies); a goal of 0 only reports.
// The ratio lines are information, never a pass or fail.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct pair {
  std::string ours, peer;
  double goal;
};

inline std::vector<pair>& pairs() {
  static std::vector<pair> p;
  return p;
}

inline int add(const char* ours, const char* peer, double goal) {
  pairs().push_back({ours, peer, goal});
  return 0;
}

// The console table as usual, plus the time per iteration of every plain run kept by name
// (or the median row when only aggregates are reported).
class reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> times;

  // Medians reported in place of the runs (--benchmark_report_aggregates_only), by name.
  std::map<std::string, double> medians;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double per = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (r.run_type == Run::RT_Iteration)
        times[name].push_back(per);
      else if (r.aggregate_name == "median")
        medians[name] = per;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double median(const std::string& name) const {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) {
      auto m = medians.find(name);
      return m == medians.end() ? 0 : m->second;
    }
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  void printratios() const {
    if (pairs().empty()) return;
    std::printf("\nRatios (ours / peer, real time per iteration, median of the runs):\n");
    for (const pair& p : pairs()) {
      const double a = median(p.ours), b = median(p.peer);
      if (a <= 0 || b <= 0) {
        std::printf("  %-44s vs %-36s   (not run)\n", p.ours.c_str(), p.peer.c_str());
        continue;
      }
      const double r = a / b;
      if (p.goal <= 0)
        std::printf("  %-44s vs %-36s %8.2fx\n", p.ours.c_str(), p.peer.c_str(), r);
      else if (p.goal >= 1)
        std::printf("  %-44s vs %-36s %8.2fx   (goal at most %.2fx)\n", p.ours.c_str(), p.peer.c_str(), r, p.goal);
      else
        std::printf("  %-44s vs %-36s %8.2fx   (bandwidth %.2f of the peer, goal at least %.2f)\n",
                    p.ours.c_str(), p.peer.c_str(), r, 1 / r, p.goal);
    }
    std::fflush(stdout);
  }
};

// Work run once after every benchmark, such as removing the files a run made.
inline std::vector<void (*)()>& finishers() {
  static std::vector<void (*)()> f;
  return f;
}

inline int addfinisher(void (*fn)()) {
  finishers().push_back(fn);
  return 0;
}

inline int runmain(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  for (auto fn : finishers()) fn();
  rep.printratios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchratio

#define BENCH_RATIO_CAT2(a, b) a##b
#define BENCH_RATIO_CAT(a, b) BENCH_RATIO_CAT2(a, b)
#define BENCH_RATIO(ours, peer, goal) \
  static const int BENCH_RATIO_CAT(benchratio_pair_, __LINE__) = benchratio::add(ours, peer, goal)
#define BENCH_RATIO_FINALLY(fn) \
  static const int BENCH_RATIO_CAT(benchratio_finally_, __LINE__) = benchratio::addfinisher(fn)
#define BENCH_RATIO_MAIN() \
  int main(int argc, char** argv) { return benchratio::runmain(argc, argv); }
