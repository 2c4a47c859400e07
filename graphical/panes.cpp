// Pane writers: each finished line is inserted at the end of its pane's buffer,
// coloured by its tag, the oldest line dropped beyond 10,000, and the view is
// kept at its end. Also the start-up hint of the output pane.
#include "panes.h"

#include "display_text.h"
#include "highlights.h"
#include "line_times.h"
#include "settings.h"
#include "widgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

unsigned char Save[PartialLineSize];
int SaveLen;
GtkTextTag* tag[ColourTagCount];
unsigned char MonSave[PartialLineSize];
int MonSaveLen;
GtkTextTag* tagm[ColourTagCount];

namespace {

// The mark at the end of each pane's buffer that the views scroll to.
constexpr const char* PaneEndMark = "pane-end";

struct pane {
    GtkWidget* pane_view;
    GtkTextBuffer* buffer;
    GtkTextTag** tags;
    bool bells;
    bool inserted;  // a line went in during this write
    bool from_node; // the node's text, not the client's own lines
    GtkTextTag* highlight;
    GtkTextTag* time;
};

// The uncoloured lines of one write wait in a batch of this size (see own_state).
constexpr std::size_t BatchSize = 64 * 1024;

// This module's own state; own = {} puts it back as at start (the scroll
// timer removed first).
struct own_state {
    // Each buffer's highlight style and the dim colour of the times before its
    // lines, the output pane's first.
    GtkTextTag* HighlightTags[2];
    GtkTextTag* TimeTags[2];
    // The one scroll timer that is waiting, so that a flood of writes schedules
    // one and not one per write.
    guint ScrollTimerId;
    // While the receiver drains a tick's worth, the views go to their end once at
    // the tick's end rather than after every write.
    bool ScrollHeld;
    bool ScrollOwed[2];
    // The hint stands alone at the start of the output pane until it is cleared.
    bool HintOn;
    // The uncoloured lines of one write, converted to valid UTF-8 and each ended
    // by a newline, wait here to go into their pane in one insert: an insert and
    // the signals behind it cost the toolkit far more than the bytes do.
    std::size_t BatchLen;
    char Batch[BatchSize];
};
own_state own;

gboolean scroll_timer_fired(gpointer) {
    own.ScrollTimerId = 0;
    return ScrollTimer(nullptr);
}

// Keeps the newest PaneLineBound() lines: the buffer holds one line more, the
// empty one after the last newline.
void drop_oldest(GtkTextBuffer* buffer) {
    int excess = gtk_text_buffer_get_line_count(buffer) - 1 - PaneLineBound();
    if (excess <= 0) return;
    GtkTextIter start, cut;
    gtk_text_buffer_get_start_iter(buffer, &start);
    gtk_text_buffer_get_iter_at_line(buffer, &cut, excess);
    gtk_text_buffer_delete(buffer, &start, &cut);
}

void flush_batch(pane& p) {
    if (own.BatchLen == 0) return;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(p.buffer, &end);
    gtk_text_buffer_insert(p.buffer, &end, own.Batch, static_cast<gint>(own.BatchLen));
    own.BatchLen = 0;
}

// Adds `line` and a newline to the batch, inserting the batch whenever it is full.
void batch_line(pane& p, std::span<const unsigned char> line) {
    for (;;) {
        // Room for at least one character and the newline.
        if (BatchSize - own.BatchLen < 8) flush_batch(p);
        converted_text c = to_display_text(
            line, std::span(own.Batch + own.BatchLen, BatchSize - own.BatchLen - 1), p.bells);
        own.BatchLen += c.written;
        line = line.subspan(c.used);
        if (line.empty()) break;
        flush_batch(p);
    }
    own.Batch[own.BatchLen++] = '\n';
}

// Inserts one line with its tags (converted to valid UTF-8, in pieces of the
// fixed buffer) after the uncoloured lines before it: its colour, the
// highlight style, which sets only the weight and the background so that the
// colour stays, and the time before it. Its newline, which carries no tag,
// starts the next batch.
void insert_tagged(pane& p, std::span<const unsigned char> line, GtkTextTag* colour,
                   GtkTextTag* highlight) {
    flush_batch(p);
    static char utf8[4096];
    GtkTextIter end;
    if (Timestamps()) {
        gtk_text_buffer_get_end_iter(p.buffer, &end);
        gtk_text_buffer_insert_with_tags(p.buffer, &end, line_time_now(), LineTimeLength, p.time,
                                         nullptr);
    }
    if (!colour) std::swap(colour, highlight);
    while (!line.empty()) {
        converted_text c = to_display_text(line, utf8, p.bells);
        line = line.subspan(c.used);
        gtk_text_buffer_get_end_iter(p.buffer, &end);
        gtk_text_buffer_insert_with_tags(p.buffer, &end, utf8, static_cast<gint>(c.written), colour,
                                         highlight, nullptr);
    }
    own.Batch[own.BatchLen++] = '\n';
}

// A finished line: plain ones are batched; one with a colour, a highlight or
// a time goes in at once.
void insert_line(void* ctx, std::span<const unsigned char> line, int tag_index) {
    pane& p = *static_cast<pane*>(ctx);
    if (!p.buffer) return;
    // Only the node's lines are looked at: the client's own never match.
    const bool lit = p.from_node && p.highlight && HighlightLine(line);
    GtkTextTag* colour = tag_index >= 0 ? p.tags[tag_index] : nullptr;
    if (colour || lit || Timestamps())
        insert_tagged(p, line, colour, lit ? p.highlight : nullptr);
    else
        batch_line(p, line);
    p.inserted = true;
    if (lit) HighlightShown();
}

// After the lines of one write the view goes to the end once: the same place
// as after each line, without laying the view out for every line of a flood.
void write_pane(pane p, partial_line held, const char* data, int len) {
    std::span<const unsigned char> bytes;
    if (data && len > 0) bytes = std::span(reinterpret_cast<const unsigned char*>(data), len);
    int bells = assemble_lines(held, bytes, p.bells, line_sink{insert_line, &p});
    if (p.buffer) flush_batch(p);
    // The oldest lines go once per write, in one delete, not one per line.
    if (p.inserted) drop_oldest(p.buffer);
    if (p.inserted && p.pane_view) {
        if (own.ScrollHeld)
            own.ScrollOwed[p.pane_view == view ? 0 : 1] = true;
        else
            scroll_to_end(p.pane_view, p.buffer);
    }
    if (GdkDisplay* display = p.buffer ? gdk_display_get_default() : nullptr)
        for (int i = 0; i < bells; ++i) gdk_display_beep(display);
    if (!own.ScrollTimerId) own.ScrollTimerId = g_timeout_add(100, scroll_timer_fired, nullptr);
}

void create_tags(GtkTextBuffer* buffer, GtkTextTag** tags) {
    if (!buffer) return;
    for (int i = 0; i < ColourTagCount; ++i) {
        GdkColor c{};
        c.red = static_cast<guint16>(colour_red(Colours[i]) * 256);
        c.green = static_cast<guint16>(colour_green(Colours[i]) * 256);
        c.blue = static_cast<guint16>(colour_blue(Colours[i]) * 256);
        tags[i] = gtk_text_buffer_create_tag(buffer, nullptr, "foreground-gdk", &c, nullptr);
    }
}

} // namespace

// Scrolls to a mark at the buffer's end rather than to an iterator: the view
// scrolls to a mark once it has measured the lines up to it, while an
// iterator is placed by line heights not yet computed, which leaves the view
// short of the end after a burst. The mark keeps to the end as text goes in
// (right gravity); it is made the first time.
void scroll_to_end(GtkWidget* pane_view, GtkTextBuffer* buffer) {
    if (!pane_view || !buffer) return;
    GtkTextMark* end_mark = gtk_text_buffer_get_mark(buffer, PaneEndMark);
    if (!end_mark) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        end_mark = gtk_text_buffer_create_mark(buffer, PaneEndMark, &end, FALSE);
    }
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(pane_view), end_mark, 0.0, FALSE, 0.0, 0.0);
}

gboolean ScrollTimer(gpointer) {
    scroll_to_end(view, text);
    scroll_to_end(view2, text2);
    return FALSE;
}

int PaneLineBound() {
    return Scrollback > 0 ? Scrollback : MaxPaneLines;
}

void create_colour_tags() {
    create_tags(text2, tag);
    create_tags(text, tagm);
    // Made after the colour tags, so that they stand above them.
    GtkTextBuffer* buffers[2] = {text2, text};
    for (int i = 0; i < 2; ++i) {
        if (!buffers[i]) continue;
        own.HighlightTags[i] =
            gtk_text_buffer_create_tag(buffers[i], nullptr, "weight", PANGO_WEIGHT_BOLD,
                                       "background", HighlightBackground, nullptr);
        own.TimeTags[i] =
            gtk_text_buffer_create_tag(buffers[i], nullptr, "foreground", TimeColour, nullptr);
    }
}

void WritetoOutputWindow(const char* data, int len, bool from_node) {
    ClearHint();
    write_pane(
        pane{view2, text2, tag, false, false, from_node, own.HighlightTags[0], own.TimeTags[0]},
        partial_line{Save, SaveLen}, data, len);
}

void WritetoMonWindow(const char* data, int len, bool from_node) {
    write_pane(
        pane{view, text, tagm, Bells != 0, false, from_node, own.HighlightTags[1], own.TimeTags[1]},
        partial_line{MonSave, MonSaveLen}, data, len);
}

void format_hint(char (&line)[HintSize], int current) {
    if (current < 0 || current >= HostCount || Host[current][0] == '\0') {
        std::snprintf(line, sizeof line, "%s", NoHostHint);
        return;
    }
    char where[HostSize + PortSize + 8];
    format_host_address(where, Host[current], Port[current]);
    std::snprintf(line, sizeof line, "Press Enter to connect to %s.", where);
}

void format_host_address(char (&out)[HostSize + PortSize + 8], const char* host, const char* port) {
    // An IPv6 address in brackets, so that its port stands apart from it.
    bool v6 = std::strchr(host, ':') != nullptr;
    std::snprintf(out, sizeof out, v6 ? "[%s]:%s" : "%s:%s", host, port);
}

void ShowHint() {
    if (!text2) return;
    // Only an empty pane gets the hint; once the session has shown anything it is not needed.
    if (!own.HintOn && gtk_text_buffer_get_char_count(text2) > 0) return;
    ClearHint();
    char raw[HintSize], shown[HintSize * 2];
    format_hint(raw, CurrentHost);
    display_copy(raw, shown);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(text2, &end);
    gtk_text_buffer_insert(text2, &end, shown, -1);
    gtk_text_buffer_insert(text2, &end, "\n", 1);
    own.HintOn = true;
}

void ClearHint() {
    if (!own.HintOn) return;
    own.HintOn = false;
    if (!text2) return;
    gtk_text_buffer_set_text(text2, "", 0);
}

bool HintShowing() {
    return own.HintOn;
}

void HoldScrolling() {
    own.ScrollHeld = true;
}

void ScrollHeldPanes() {
    own.ScrollHeld = false;
    if (own.ScrollOwed[0]) scroll_to_end(view, text);
    if (own.ScrollOwed[1]) scroll_to_end(view2, text2);
    own.ScrollOwed[0] = own.ScrollOwed[1] = false;
}

void panes_reset() {
    if (own.ScrollTimerId) g_source_remove(own.ScrollTimerId);
    own = {};
    SaveLen = 0;
    MonSaveLen = 0;
    std::fill(std::begin(tag), std::end(tag), nullptr);
    std::fill(std::begin(tagm), std::end(tagm), nullptr);
}
