// Text given to the input entry at once (a paste, a drop) that the entry
// cannot hold: while connected, what does not fit goes to the node as lines;
// otherwise the entry keeps what fits and a message box says that the text
// was cut.
#pragma once

#include <cstddef>
#include <gtk/gtk.h>
#include <string_view>

// What the connection offers a paste: whether `bytes` more can be sent now,
// and sending one line (the CR is added) as Enter sends it, echo included.
struct paste_hooks {
    bool (*can_send)(std::size_t bytes);
    void (*send_line)(std::string_view line);
};

// "insert-text" of the entry, with the hooks as `data`. A single character
// (typing) is left to the entry, which refuses it with its bell when full.
void entry_insert_text(GtkEditable* editable, gchar* new_text, gint new_length, gint* position,
                       gpointer data);

// Back to the state at start: no message box open, no insertion of our own.
void entry_paste_reset();
