// "Log Monitor" and "Log Output": the text of a pane written to a file that
// the user picks.
#pragma once

#include <gtk/gtk.h>

// Writes the whole text of `buffer` (UTF-8) to `path`, replacing the file; a
// new file is private to its owner, as the text may hold typed passwords.
// Returns whether it was written.
bool write_pane_text(GtkTextBuffer* buffer, const char* path);

// The menu items' handlers: ask for a file name, then write the pane's text.
void LogMonitor(GtkWidget* item, gpointer data);
void LogOutput(GtkWidget* item, gpointer data);
