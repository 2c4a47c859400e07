// Highlighted lines: a line from the node that holds one of the highlight
// words (the Highlight list and the connected host's user name) is shown in
// the highlight style, and while the window does not have the focus each one
// is counted in the title and the window asks for attention (urgency hint)
// until it is focused.
#pragma once

#include <gtk/gtk.h>
#include <span>

// Takes the words for a new session: the Highlight list and `user_name`.
void HighlightsForSession(const char* user_name);
// Whether a line of the node's holds a highlight word (the colour code at its
// start already taken off).
[[nodiscard]] bool HighlightLine(std::span<const unsigned char> line);
// A highlighted line has been shown: counted while the window is not focused.
void HighlightShown();
// "focus-in-event" of the main window: the count and the urgency hint go.
gboolean highlights_seen(GtkWidget* widget, GdkEventFocus* event, gpointer data);
// The lines counted since the window last had the focus.
[[nodiscard]] int HighlightsUnseen();

// Back to the state at start: no words, nothing counted.
void highlights_reset();
