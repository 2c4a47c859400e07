// dorlink's log viewer on a 50 MB session log of a busy node: how long
// view_log takes from the open to the last line stored in the panes, and the
// memory that the panes then hold, beside the size of the file.
#include "log_view.h"
#include "mixed_stream.h"
#include "panes.h"
#include "ports.h"
#include "stream_split.h"

#include "client.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t LOG_BYTES = 50u << 20;

// The log, written once into a scratch file that is removed at exit.
const std::string& log_path() {
    static const std::string path = [] {
        char name[] = "/tmp/dorlink-view-bench-XXXXXX";
        const int fd = mkstemp(name);
        const std::vector<unsigned char> s = mixed_stream(LOG_BYTES);
        if (fd < 0 || write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) abort();
        close(fd);
        static std::string keep = name;
        atexit([] { unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

// Resident memory of this process in bytes.
double resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void fresh_client() {
    client_reset_state();
    log_view_reset();
    panes_reset();
    stream_split_reset();
    ports_reset();
}

void BM_view_log_50MB(benchmark::State& state) {
    const std::string& path = log_path();
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh_client();
        const double before = resident_bytes();
        state.ResumeTiming();
        char why[512];
        if (!view_log(path.c_str(), why, sizeof why)) state.SkipWithError(why);
        state.PauseTiming();
        added = resident_bytes() - before;
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(LOG_BYTES) / 1e6;
    state.counters["panes_MB"] = added / 1e6;
    state.counters["memory_per_file_byte"] = added / static_cast<double>(LOG_BYTES);
    state.counters["out_lines"] = pane_line_count(pane_id::output);
    state.counters["mon_lines"] = pane_line_count(pane_id::monitor);
    state.counters["first_out_serial"] = static_cast<double>(pane_first_serial(pane_id::output));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LOG_BYTES));
    fresh_client();
}
BENCHMARK(BM_view_log_50MB)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
