// "Compose…": a dialog with a text view to write a message in; Send sends its
// lines as a text file is sent, Cancel forgets it.
#pragma once

#include <gtk/gtk.h>

// The name the progress shows for a composed text.
inline constexpr const char* ComposeName = "draft";

void Compose(GtkWidget* item, gpointer data);
