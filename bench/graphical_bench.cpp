// ZAVDorlink's receive path on the mixed stream, cut in receives of 64 kB
// bytes as its poll takes them: the split alone, and the split with both pane
// writers into real text buffers (without a display; the views are absent).
#include "mixed_stream.h"
#include "panes.h"
#include "rate_reporter.h"
#include "receive_drain.h"
#include "settings.h"
#include "stream_split.h"
#include "window.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t RECEIVE = ReceiveSize;
constexpr size_t SPLIT_STREAM_BYTES = 8 << 20;
constexpr size_t PANE_STREAM_BYTES = 2 << 20;
// The program once took one receive of 512 bytes per 200 ms poll: the rate
// that the pane writers are set against.
constexpr double POLL_BYTES_PER_SECOND = 512 * 5.0;

const std::vector<unsigned char>& stream(size_t bytes) {
    static std::map<size_t, std::vector<unsigned char>> made;
    auto it = made.find(bytes);
    if (it == made.end()) it = made.emplace(bytes, mixed_stream(bytes)).first;
    return it->second;
}

template <class Sink>
void feed(const std::vector<unsigned char>& s, int& mon_data, const Sink& sink) {
    for (size_t off = 0; off < s.size(); off += RECEIVE) {
        const size_t n = s.size() - off < RECEIVE ? s.size() - off : RECEIVE;
        split_received(std::span<const unsigned char>(s.data() + off, n), mon_data, sink);
    }
}

size_t counted;
void count_piece(void*, std::span<const unsigned char> piece) {
    counted += piece.size();
}

void BM_graphical_split(benchmark::State& state) {
    const auto& s = stream(SPLIT_STREAM_BYTES);
    int mon_data = 0;
    const split_sink sink{count_piece, count_piece, nullptr};
    for (auto _ : state) {
        feed(s, mon_data, sink);
        benchmark::DoNotOptimize(counted);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_graphical_split)->Unit(benchmark::kMillisecond);

void to_monitor(void*, std::span<const unsigned char> piece) {
    WritetoMonWindow(reinterpret_cast<const char*>(piece.data()), static_cast<int>(piece.size()));
}

void to_output(void*, std::span<const unsigned char> piece) {
    WritetoOutputWindow(reinterpret_cast<const char*>(piece.data()),
                        static_cast<int>(piece.size()));
}

// Each write schedules a scroll 100 ms later; nothing runs the main loop
// here, so they are dropped between runs.
void drop_scroll_timers() {
    while (GSource* src = g_main_context_find_source_by_user_data(nullptr, nullptr))
        g_source_destroy(src);
}

void BM_graphical_panes_into_text_buffers(benchmark::State& state) {
    const auto& s = stream(PANE_STREAM_BYTES);
    text = gtk_text_buffer_new(nullptr);
    text2 = gtk_text_buffer_new(nullptr);
    view = view2 = nullptr;
    create_colour_tags();
    Bells = 0;
    int mon_data = 0;
    const split_sink sink{to_monitor, to_output, nullptr};
    int64_t lines = 0;
    for (auto _ : state) {
        feed(s, mon_data, sink);
        state.PauseTiming();
        // A pane's buffer only grows in the program; here each run starts empty.
        lines += gtk_text_buffer_get_line_count(text) + gtk_text_buffer_get_line_count(text2);
        gtk_text_buffer_set_text(text, "", 0);
        gtk_text_buffer_set_text(text2, "", 0);
        drop_scroll_timers();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    state.counters["lines"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    g_object_unref(text);
    g_object_unref(text2);
    text = text2 = nullptr;
}
BENCHMARK(BM_graphical_panes_into_text_buffers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    rate_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, value] : reporter.rate)
        if (name == "BM_graphical_panes_into_text_buffers")
            printf("pane writers: %.1f MB/s, %.0f times what the old 200 ms poll of 512 bytes "
                   "took in (%.0f bytes/s)\n",
                   value / 1e6, value / POLL_BYTES_PER_SECOND, POLL_BYTES_PER_SECOND);
    benchmark::Shutdown();
    return 0;
}
