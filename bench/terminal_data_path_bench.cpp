// dorlink's receive path, zav_process and the panes, on a mixed stream cut in
// blocks of 1023 bytes as the main loop reads them: without windows, and live
// on an 80x24 curses screen. A memchr scan over the same blocks is the
// reference for what the machine can do at all.
#include "client.h"
#include "curses_pty.h"
#include "highlights.h"
#include "mixed_stream.h"
#include "panes.h"
#include "ports.h"
#include "rate_reporter.h"
#include "screen.h"
#include "stream_split.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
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
    stream_split_reset();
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

// The same with highlight words, as in a session: the user name and a list
// of two, none of which the stream holds. A line that is neither drawn as it
// comes nor counted is looked at only when it is drawn first.
void BM_data_path_no_windows_highlights(benchmark::State& state) {
    const auto& s = stream();
    fresh_client();
    highlights_configure("net, QX9ZZ", "N0CALL");
    out_win = mon_win = input_win = nullptr;
    for (auto _ : state) {
        feed_stream(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    highlights_reset();
}
BENCHMARK(BM_data_path_no_windows_highlights)->Unit(benchmark::kMillisecond);

// The same with Scrollback=100000: the rings and text stores sized for 100,000
// lines a pane. The stream runs through them until both are full; `MB` is the
// memory that the storage of both panes takes, `*_kept` the lines each holds.
void BM_data_path_no_windows_scrollback_100000(benchmark::State& state) {
    const auto& s = stream();
    fresh_client();
    out_win = mon_win = input_win = nullptr;
    if (!panes_size(SCROLLBACK_MAX)) {
        state.SkipWithError("no memory for 100,000 lines a pane");
        return;
    }
    for (auto _ : state) {
        feed_stream(s);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    // Full rings, whatever the iteration count was.
    for (int round = 0; round < 40; round++) {
        if (out_sbuf_count == SCROLLBACK_MAX && mon_sbuf_count == SCROLLBACK_MAX) break;
        feed_stream(s);
    }
    state.counters["out_kept"] = out_sbuf_count;
    state.counters["mon_kept"] = mon_sbuf_count;
    state.counters["MB"] = static_cast<double>(panes_memory()) / 1e6;
    panes_reset();
}
BENCHMARK(BM_data_path_no_windows_scrollback_100000)->Unit(benchmark::kMillisecond);

// The screen of the live benchmarks: 80x24 with both panes shown, as dorlink
// draws it; the terminal's side of the pseudo-terminal is read off by a thread.
struct live_screen {
    curses_pty screen{24, 80};
    bool ok() const { return screen.ok(); }
    live_screen() {
        if (!screen.ok()) return;
        fresh_client();
        cbreak();
        noecho();
        init_colors();
        create_windows();
        draw_status();
        draw_input();
    }
    ~live_screen() { status_win = mon_win = sep_win = out_win = sep2_win = input_win = nullptr; }
};

void report_live(benchmark::State& state, const live_screen& live, size_t before, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["term_bytes_per_byte"] = static_cast<double>(live.screen.written() - before) /
                                            static_cast<double>(state.iterations() * bytes);
}

// Live, every block drawn as it comes (each pane call draws and refreshes).
void BM_data_path_live_80x24_each_block(benchmark::State& state) {
    const auto& s = stream();
    live_screen live;
    if (!live.ok()) {
        state.SkipWithError("no curses screen on a pseudo-terminal");
        return;
    }
    const size_t before = live.screen.written();
    for (auto _ : state) {
        feed_stream(s);
    }
    report_live(state, live, before, s.size());
}
BENCHMARK(BM_data_path_live_80x24_each_block)->Unit(benchmark::kMillisecond);

// Live, as the main loop reads a flood: the panes are held while blocks keep
// coming and drawn at once every PANE_HOLD_US, then the input line.
void run_held(benchmark::State& state) {
    const auto& s = stream();
    live_screen live;
    if (!live.ok()) {
        state.SkipWithError("no curses screen on a pseudo-terminal");
        return;
    }
    const size_t before = live.screen.written();
    int64_t flushes = 0;
    for (auto _ : state) {
        const char* p = reinterpret_cast<const char*>(s.data());
        auto held_since = std::chrono::steady_clock::now();
        panes_hold();
        for (size_t off = 0; off < s.size(); off += BLOCK) {
            const size_t n = s.size() - off < BLOCK ? s.size() - off : BLOCK;
            zav_process(p + off, static_cast<int>(n));
            const auto now = std::chrono::steady_clock::now();
            if (now - held_since >= std::chrono::microseconds(PANE_HOLD_US)) {
                panes_flush();
                draw_input();
                flushes++;
                panes_hold();
                held_since = now;
            }
        }
        panes_flush();
        draw_input();
        flushes++;
    }
    report_live(state, live, before, s.size());
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(flushes), benchmark::Counter::kIsRate);
}

void BM_data_path_live_80x24_held(benchmark::State& state) {
    run_held(state);
}
BENCHMARK(BM_data_path_live_80x24_held)->Unit(benchmark::kMillisecond);

// The same with highlight words, as in a session (the user name and two
// more, none of which the stream holds).
void BM_data_path_live_80x24_held_highlights(benchmark::State& state) {
    highlights_configure("net, QX9ZZ", "N0CALL");
    run_held(state);
    highlights_reset();
}
BENCHMARK(BM_data_path_live_80x24_held_highlights)->Unit(benchmark::kMillisecond);

double find(const std::map<std::string, double>& m, const char* name) {
    auto it = m.find(name);
    return it == m.end() ? 0 : it->second;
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
    rate_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ref = find(reporter.rate, "BM_memchr_reference");
    const double bare = find(reporter.rate, "BM_data_path_no_windows");
    const double each = find(reporter.rate, "BM_data_path_live_80x24_each_block");
    const double held = find(reporter.rate, "BM_data_path_live_80x24_held");
    const double big = find(reporter.rate, "BM_data_path_no_windows_scrollback_100000");
    if (ref > 0 && bare > 0)
        printf("data path without windows: %.0f MB/s, %.3f of memchr (%.0f MB/s); "
               "target 1000 MB/s %s\n",
               bare / 1e6, bare / ref, ref / 1e6,
               bare >= TARGET_BYTES_PER_SECOND ? "met" : "MISSED");
    if (bare > 0 && big > 0)
        printf("data path without windows, Scrollback=100000: %.0f MB/s, %.3f of 500 lines\n",
               big / 1e6, big / bare);
    if (bare > 0 && each > 0)
        printf("live on 80x24, drawn per block: %.1f MB/s, %.3f of the data path without "
               "windows\n",
               each / 1e6, each / bare);
    if (bare > 0 && held > 0)
        printf("live on 80x24, held and drawn every %d ms: %.1f MB/s, %.3f of the data path "
               "without windows\n",
               PANE_HOLD_US / 1000, held / 1e6, held / bare);
    benchmark::Shutdown();
    return 0;
}
