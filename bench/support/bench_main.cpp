#include "support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passes everything to the console reporter and keeps the real time per
// iteration of each run, so the pairs can be compared once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      units_[run.benchmark_name()] = benchmark::GetTimeUnitString(run.time_unit);
      order_.push_back(run.benchmark_name());
    }
  }

  void print_ratios() const {
    bool header = false;
    for (const auto& name : order_) {
      const std::string floor_name = floor_of(name);
      if (floor_name.empty()) continue;
      auto f = times_.find(floor_name);
      if (f == times_.end() || f->second <= 0) continue;
      if (!header) {
        std::printf("\n%-56s %14s %14s %8s\n", "benchmark", "time", "reference", "ratio");
        header = true;
      }
      const double t = times_.at(name);
      std::printf("%-56s %11.3f %-2s %11.3f %-2s %7.2fx\n", name.c_str(), t, units_.at(name).c_str(),
                  f->second, units_.at(floor_name).c_str(), t / f->second);
    }
  }

 private:
  // "foo/arg" pairs with "foo_floor/arg"; run settings such as iterations:N or manual_time may differ
  // between the two. "foo_floor" itself has no reference.
  static std::string key_of(const std::string& name) {
    std::string key;
    std::size_t start = 0;
    while (start <= name.size()) {
      const std::size_t slash = name.find('/', start);
      const std::string part =
          name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      const bool setting = part.rfind("iterations:", 0) == 0 || part.rfind("repeats:", 0) == 0 ||
                           part.rfind("min_time:", 0) == 0 || part == "manual_time" || part == "real_time" ||
                           part == "process_time";
      if (!setting) key += (key.empty() ? "" : "/") + part;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return key;
  }

  std::string floor_of(const std::string& name) const {
    const std::string key = key_of(name);
    const auto slash = key.find('/');
    const std::string base = key.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : key.substr(slash);
    if (base.size() >= 6 && base.compare(base.size() - 6, 6, "_floor") == 0) return {};
    const std::string wanted = base + "_floor" + rest;
    for (const auto& [candidate, time] : times_) {
      if (key_of(candidate) == wanted) return candidate;
    }
    return {};
  }

  std::map<std::string, double> times_;
  std::map<std::string, std::string> units_;
  std::vector<std::string> order_;
};

}  // namespace

// Programs without widgets keep the lighter application object.
__attribute__((weak)) bool bench_needs_widgets() { return false; }
__attribute__((weak)) void bench_teardown() {}

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> app;
  if (bench_needs_widgets()) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench_teardown();
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
