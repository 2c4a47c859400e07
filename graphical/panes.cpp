// Pane writers: each finished line is inserted at the end of its pane's buffer,
// coloured by its tag, and the view is kept at its end.
#include "panes.h"

#include "display_text.h"
#include "settings.h"
#include "window.h"

#include <algorithm>
#include <iterator>

unsigned char Save[PartialLineSize];
int SaveLen;
GtkTextTag* tag[ColourTagCount];
unsigned char MonSave[PartialLineSize];
int MonSaveLen;
GtkTextTag* tagm[ColourTagCount];

namespace {

struct pane {
    GtkWidget* pane_view;
    GtkTextBuffer* buffer;
    GtkTextTag** tags;
    bool bells;
};

// Inserts one line (converted to valid UTF-8, in pieces of the fixed buffer)
// and a newline, then scrolls the view to the end.
void insert_line(void* ctx, std::span<const unsigned char> line, int tag_index) {
    const pane& p = *static_cast<const pane*>(ctx);
    if (!p.buffer) return;
    GtkTextTag* colour = tag_index >= 0 ? p.tags[tag_index] : nullptr;
    static char utf8[4096];
    GtkTextIter end;
    while (!line.empty()) {
        converted_text c = to_display_text(line, utf8, p.bells);
        gtk_text_buffer_get_end_iter(p.buffer, &end);
        if (colour)
            gtk_text_buffer_insert_with_tags(p.buffer, &end, utf8, static_cast<gint>(c.written),
                                             colour, nullptr);
        else
            gtk_text_buffer_insert(p.buffer, &end, utf8, static_cast<gint>(c.written));
        line = line.subspan(c.used);
    }
    gtk_text_buffer_get_end_iter(p.buffer, &end);
    gtk_text_buffer_insert(p.buffer, &end, "\n", 1);
    if (p.pane_view) {
        gtk_text_buffer_get_end_iter(p.buffer, &end);
        gtk_text_view_scroll_to_iter(GTK_TEXT_VIEW(p.pane_view), &end, 0.0, FALSE, 0.0, 0.0);
    }
}

void write_pane(pane p, partial_line held, const char* data, int len) {
    std::span<const unsigned char> bytes;
    if (data && len > 0) bytes = std::span(reinterpret_cast<const unsigned char*>(data), len);
    int bells = assemble_lines(held, bytes, p.bells, line_sink{insert_line, &p});
    if (GdkDisplay* display = p.buffer ? gdk_display_get_default() : nullptr)
        for (int i = 0; i < bells; ++i) gdk_display_beep(display);
    g_timeout_add(100, ScrollTimer, nullptr);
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

void create_colour_tags() {
    create_tags(text2, tag);
    create_tags(text, tagm);
}

void WritetoOutputWindow(const char* data, int len) {
    write_pane(pane{view2, text2, tag, false}, partial_line{Save, SaveLen}, data, len);
}

void WritetoMonWindow(const char* data, int len) {
    write_pane(pane{view, text, tagm, Bells != 0}, partial_line{MonSave, MonSaveLen}, data, len);
}

void panes_reset() {
    SaveLen = 0;
    MonSaveLen = 0;
    std::fill(std::begin(tag), std::end(tag), nullptr);
    std::fill(std::begin(tagm), std::end(tagm), nullptr);
}
