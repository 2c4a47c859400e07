// dorlink's receive path, zav_process and the panes, on a mixed stream cut in
// blocks of 1023 bytes as the main loop reads them: without windows, and live
// on an 80x24 curses screen. A memchr scan over the same blocks is the
// reference for what the machine can do at all.
#include "client.h"
#include "demux.h"
#include "mixed_stream.h"
#include "panes.h"
#include "ports.h"
#include "pty_screen.h"
#include "screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t STREAM_BYTES = 8 << 20;
constexpr size_t BLOCK = 1023;
constexpr double TARGET_BYTES_PER_SECOND = 1e9;

const std::vector<unsigned char>& stream() {
    static const std::vector<unsigned char> s = mixed_stream(STREAM_BYTES);
    return s;
}

void fresh_client() {
    client_reset_state();
    panes_reset();
    demux_reset();
    ports_reset();
}

void feed_stream(const std::vector<unsigned char>& s) {
    const char* p = reinterpret_cast<const char*>(s.data());
    for (size_t off = 0; off < s.size(); off += BLOCK) {
        const size_t n = s.size() - off < BLOCK ? s.size() - off : BLOCK;
        zav_process(p + off, static_cast<int>(n));
    }
}

// The physical reference: one memchr per block for a byte the stream does not
// hold, so that every byte is looked at once.
void BM_memchr_reference(benchmark::State& state) {
    const auto& s = stream();
    for (auto _ : state) {
        for (size_t off = 0; off < s.size(); off += BLOCK) {
            const size_t n = s.size() - off < BLOCK ? s.size() - off : BLOCK;
            benchmark::DoNotOptimize(memchr(s.data() + off, 0, n));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_memchr_reference)->Unit(benchmark::kMillisecond);

// zav_process into the rings with every window absent.
void BM_data_path_no_windows(benchmark::State& state) {
    const auto& s = stream();
    fresh_client();
    out_win = mon_win = input_win = nullptr;
    for (auto _ : state) {
        feed_stream(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    state.counters["out_lines"] = out_sbuf_count;
    state.counters["mon_lines"] = mon_sbuf_count;
}
BENCHMARK(BM_data_path_no_windows)->Unit(benchmark::kMillisecond);

// The same, live on an 80x24 screen with both panes shown, as dorlink draws
// it; the terminal's side of the pseudo-terminal is read off by a thread.
void BM_data_path_live_80x24(benchmark::State& state) {
    const auto& s = stream();
    fresh_client();
    pty_screen screen(24, 80);
    if (!screen.ok()) {
        state.SkipWithError("no curses screen on a pseudo-terminal");
        return;
    }
    cbreak();
    noecho();
    init_colors();
    create_windows();
    draw_status();
    draw_input();
    const size_t before = screen.written();
    for (auto _ : state) {
        feed_stream(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    state.counters["term_bytes_per_byte"] = static_cast<double>(screen.written() - before) /
                                            static_cast<double>(state.iterations() * s.size());
    state.counters["out_lines"] = out_sbuf_count;
    state.counters["mon_lines"] = mon_sbuf_count;
    status_win = mon_win = sep_win = out_win = sep2_win = input_win = nullptr;
}
BENCHMARK(BM_data_path_live_80x24)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput, so that the ratios can be printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second;
        }
    }
    std::map<std::string, double> rate;
};

double find(const std::map<std::string, double>& m, const char* prefix) {
    for (const auto& [name, value] : m)
        if (name.rfind(prefix, 0) == 0) return value;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    mixed_stream_stats st;
    mixed_stream(STREAM_BYTES, 1, &st);
    printf("mixed stream: %zu bytes in blocks of %zu; %zu session lines (%zu bytes), "
           "%zu monitor frames (%zu bytes, %zu NODES broadcasts)\n",
           STREAM_BYTES, BLOCK, st.session_lines, st.session_bytes, st.frames, st.frame_bytes,
           st.nodes_frames);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ref = find(reporter.rate, "BM_memchr_reference");
    const double bare = find(reporter.rate, "BM_data_path_no_windows");
    const double live = find(reporter.rate, "BM_data_path_live_80x24");
    if (ref > 0 && bare > 0)
        printf("data path without windows: %.0f MB/s, %.3f of memchr (%.0f MB/s); "
               "target 1000 MB/s %s\n",
               bare / 1e6, bare / ref, ref / 1e6,
               bare >= TARGET_BYTES_PER_SECOND ? "met" : "MISSED");
    if (bare > 0 && live > 0)
        printf("data path live on 80x24: %.1f MB/s, %.3f of the data path without windows\n",
               live / 1e6, live / bare);
    benchmark::Shutdown();
    return 0;
}
