// A console reporter that also keeps each benchmark's throughput, so that a
// benchmark's main can print ratios and figures after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

class rate_reporter : public benchmark::ConsoleReporter {
  public:
    rate_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    // With repetitions, the median stands for the benchmark; the other
    // aggregates are not rates.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            const std::string& name = r.run_name.function_name;
            if (!median && from_median.count(name)) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            rate[name] = it->second;
            if (median) from_median.insert(name);
        }
    }
    // Bytes per second of each benchmark by its name.
    std::map<std::string, double> rate;

  private:
    std::set<std::string> from_median;
};
