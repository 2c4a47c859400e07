// The title of the main window, made of the connection's title and the notices beside it.
#include "title_notice.h"

#include "display_text.h"
#include "widgets.h"

#include <cstdio>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    char Base[ShownTitleSize];
    int NewLines;
    char Progress[ShownTitleSize];
};
own_state own;

} // namespace

void format_window_title(std::span<char> out, const char* base, int new_lines,
                         const char* progress) {
    if (out.empty()) return;
    char count[32] = "";
    if (new_lines > 0) std::snprintf(count, sizeof count, "(%d new) ", new_lines);
    const bool more = progress && progress[0];
    std::snprintf(out.data(), out.size(), "%s%s%s%s", count, base, more ? " - " : "",
                  more ? progress : "");
}

void ShowWindowTitle() {
    if (!window) return;
    char shown[ShownTitleSize];
    format_window_title(shown, own.Base, own.NewLines, own.Progress);
    gtk_window_set_title(GTK_WINDOW(window), shown);
}

void TitleBase(const char* base) {
    std::snprintf(own.Base, sizeof own.Base, "%s", base);
    ShowWindowTitle();
}

void TitleNewLines(int count) {
    if (count == own.NewLines) return;
    own.NewLines = count;
    ShowWindowTitle();
}

void TitleProgress(const char* progress) {
    // Titles are shown as valid UTF-8: a file name may be in any encoding.
    display_copy(progress ? progress : "", own.Progress);
    ShowWindowTitle();
}

void title_notice_reset() {
    own = {};
}
