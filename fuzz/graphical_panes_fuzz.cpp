// Fuzz target: ZAVDorlink's receive path into its panes: the split and the
// two pane writers, into real text buffers without a display. The first byte
// switches the monitor pane's bells; the rest is a sequence of receives (see
// graphical_checks.h). The toolkit's warnings are findings (text that is not
// UTF-8 would raise one), and every byte written must show up, as one
// character or as part of one, unless it is a line's colour code or still
// held as the partial line.
#include "graphical_checks.h"
#include "panes.h"
#include "settings.h"
#include "stream_split.h"
#include "window.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

struct counts {
    size_t bytes = 0; // bytes written to the pane
    size_t crs = 0;   // of them CR
    size_t lfs = 0;   // of them LF, which is text here
    size_t writes = 0;
};

counts out_counts, mon_counts;

void count(counts& c, std::span<const unsigned char> s) {
    c.bytes += s.size();
    c.crs += static_cast<size_t>(std::count(s.begin(), s.end(), 0x0D));
    c.lfs += static_cast<size_t>(std::count(s.begin(), s.end(), 0x0A));
    c.writes++;
}

void to_monitor(void*, std::span<const unsigned char> s) {
    count(mon_counts, s);
    WritetoMonWindow(reinterpret_cast<const char*>(s.data()), static_cast<int>(s.size()));
}

void to_output(void*, std::span<const unsigned char> s) {
    count(out_counts, s);
    WritetoOutputWindow(reinterpret_cast<const char*>(s.data()), static_cast<int>(s.size()));
}

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    text = gtk_text_buffer_new(nullptr);
    text2 = gtk_text_buffer_new(nullptr);
    view = view2 = nullptr;
    create_colour_tags();
}

// Each write schedules a scroll 100 ms later; the fuzzer never waits that
// long, so the pending ones are dropped after each input.
void drop_scroll_timers() {
    while (GSource* s = g_main_context_find_source_by_user_data(nullptr, nullptr))
        g_source_destroy(s);
}

// Checks one pane's buffer against what was written to it.
void check_pane(GtkTextBuffer* buffer, const counts& c, int held) {
    GFUZZ_CHECK(held >= 0 && held <= PartialLineSize);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    GFUZZ_CHECK(g_utf8_validate(all, -1, nullptr));
    size_t newlines = 0;
    for (const gchar* q = all; *q; q++) newlines += *q == '\n';
    const size_t chars = static_cast<size_t>(g_utf8_strlen(all, -1));
    g_free(all);
    // Every line ends with a newline; an LF written is one more, unless it
    // was the code byte of a colour code. Every CR ends a line; a line is also
    // ended when it would not fit: the held bytes once per write, and a run
    // without CR in pieces of a little under PartialLineSize bytes.
    const size_t forced = 2 * c.writes + c.bytes / (PartialLineSize - 100) + 1;
    GFUZZ_CHECK(newlines >= c.crs);
    GFUZZ_CHECK(newlines <= c.crs + forced + c.lfs);
    // A byte becomes at most one character (a UTF-8 sequence of up to four
    // bytes one character); only a colour code (at most two bytes at a line's
    // start) and the held bytes do not show. With L lines (newlines - lfs <=
    // L <= newlines): chars - L <= shown <= 4 * (chars - L) + 2 * L.
    const size_t shown = c.bytes - static_cast<size_t>(held) - c.crs;
    GFUZZ_CHECK(chars <= shown + newlines);
    GFUZZ_CHECK(4 * chars + 2 * c.lfs >= shown + 2 * newlines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    if (size < 1) return 0;
    Bells = data[0] & 1;
    gtk_text_buffer_set_text(text, "", 0);
    gtk_text_buffer_set_text(text2, "", 0);
    SaveLen = MonSaveLen = 0;
    out_counts = mon_counts = counts{};
    int mon_data = 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    for (;;) {
        std::span<const unsigned char> r = next_receive(p, end);
        if (r.empty()) break;
        split_received(r, mon_data, split_sink{to_monitor, to_output, nullptr});
        GFUZZ_CHECK(mon_data == 0 || mon_data == 1);
    }
    check_pane(text2, out_counts, SaveLen);
    check_pane(text, mon_counts, MonSaveLen);
    drop_scroll_timers();
    return 0;
}
