// The input entry's handlers.
#pragma once

#include "entry_history.h"
#include "entry_paste.h"

#include <gtk/gtk.h>

inline constexpr int HistoryLineSize = 4096; // a longer line is kept cut to 4095 bytes

// The entry's history, browsed with Up and Down as in dorlink.
extern entry_history<HistoryLineSize> EntryHistory;

// Enter in the entry: sends and echoes the line while connected, otherwise
// connects to the current host; the entry is emptied either way, except for a
// line that the send queue refused. A non-empty line goes into the history.
void enter_callback(GtkWidget* widget, GtkWidget* entry);
// "key-press-event" of the entry: Up and Down browse the history.
gboolean entry_key_press(GtkWidget* entry, GdkEventKey* event, gpointer data);
// A paste that the entry cannot hold sends its pieces as typed lines while
// connected and the send queue has room for them all.
extern const paste_hooks EntryPasteHooks;
