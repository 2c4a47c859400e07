// The highlight words of the session and the notice of highlighted lines.
#include "highlights.h"

#include "highlight.h"
#include "settings.h"
#include "title_notice.h"
#include "widgets.h"

#include <string_view>

namespace {

highlight_words Words;
int Unseen;

} // namespace

void HighlightsForSession(const char* user_name) {
    highlight_set(Words, std::string_view(SharedKeys.highlight.data()),
                  std::string_view(user_name ? user_name : ""));
}

bool HighlightLine(std::span<const unsigned char> line) {
    return highlight_match(
        Words, std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
}

void HighlightShown() {
    if (!window || gtk_window_is_active(GTK_WINDOW(window))) return;
    if (Unseen == 0) gtk_window_set_urgency_hint(GTK_WINDOW(window), TRUE);
    TitleNewLines(++Unseen);
}

gboolean highlights_seen(GtkWidget*, GdkEventFocus*, gpointer) {
    if (Unseen > 0 && window) gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
    Unseen = 0;
    TitleNewLines(0);
    return FALSE;
}

int HighlightsUnseen() {
    return Unseen;
}

void highlights_reset() {
    highlight_reset(Words);
    Unseen = 0;
}
