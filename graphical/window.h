// The main window: its widgets, its geometry tracking, the scroll timer and start-up.
// The geometry itself is kept with the settings (settings.h).
#pragma once

#include <gtk/gtk.h>

#include "widgets.h"

GtkWidget* create_monitor();
GtkWidget* create_output();
GdkPixbuf* create_pixbuf(const gchar* filename);
gboolean frame_callback(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
gboolean delete_event(GtkWidget* widget, GdkEvent* event, gpointer data);
void close_application();

// The entry's length limit for a saved window width: width / 6.5, 0 for no limit.
int entry_limit_for_width(int saved_width);

// Starts the program: builds the window with the icon at `icon_path`, runs the
// main loop and saves the settings when the window has been closed.
int zav_main(int argc, char** argv, const char* icon_path);

// Makes the window the watcher of the session's changes (session_events.h),
// which it passes on to the menu bar, the title, the hint and the reconnect.
void window_watch_session();

// Back to the state at start: no window, panes or entry (the widgets are not
// destroyed here).
void window_reset();
