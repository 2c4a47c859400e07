// The highlight words of the session and the notice of highlighted lines.
#include "highlights.h"

#include "highlight.h"
#include "settings.h"
#include "title_notice.h"
#include "widgets.h"

#include <string_view>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    highlight_words Words{};
    int Unseen = 0;
};
own_state own;

} // namespace

void HighlightsForSession(const char* user_name) {
    highlight_set(own.Words, std::string_view(SharedKeys.highlight.data()),
                  std::string_view(user_name ? user_name : ""));
}

bool HighlightLine(std::span<const unsigned char> line) {
    return highlight_match(
        own.Words, std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
}

void HighlightShown() {
    if (!window || gtk_window_is_active(GTK_WINDOW(window))) return;
    if (own.Unseen == 0) gtk_window_set_urgency_hint(GTK_WINDOW(window), TRUE);
    TitleNewLines(++own.Unseen);
}

gboolean highlights_seen(GtkWidget*, GdkEventFocus*, gpointer) {
    if (own.Unseen > 0 && window) gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
    own.Unseen = 0;
    TitleNewLines(0);
    return FALSE;
}

int HighlightsUnseen() {
    return own.Unseen;
}

void highlights_reset() {
    own = {};
}
