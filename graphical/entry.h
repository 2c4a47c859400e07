// The input entry's handler.
#pragma once

#include <gtk/gtk.h>

// Enter in the entry: sends and echoes the line while connected, otherwise
// connects to the current host; the entry is emptied either way.
void enter_callback(GtkWidget* widget, GtkWidget* entry);
