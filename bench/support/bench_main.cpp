#include "support/bench_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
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
  // "foo/arg" pairs with "foo_floor/arg"; "foo_floor" itself has no reference.
  std::string floor_of(const std::string& name) const {
    const auto slash = name.find('/');
    const std::string base = name.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : name.substr(slash);
    if (base.size() >= 6 && base.compare(base.size() - 6, 6, "_floor") == 0) return {};
    return base + "_floor" + rest;
  }

  std::map<std::string, double> times_;
  std::map<std::string, std::string> units_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
