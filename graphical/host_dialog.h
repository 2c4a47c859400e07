// The host dialog of Setup > TCP Hosts.
#pragma once

#include <gtk/gtk.h>

// Edits host `index` (0 to 3) in a modal dialog; OK saves it to the settings file.
void Configure(GtkWidget* item, gpointer index);
