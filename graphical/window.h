// The main window: its widgets, its geometry tracking, the scroll timer and start-up.
// The geometry itself is kept with the settings (settings.h).
#pragma once

#include <gtk/gtk.h>

extern GtkWidget* window;
extern GtkWidget* view; // the monitor pane (upper)
extern GtkTextBuffer* text;
extern GtkWidget* view2; // the output pane (lower)
extern GtkTextBuffer* text2;
extern GtkWidget* entry;

GtkWidget* create_monitor();
GtkWidget* create_output();
GdkPixbuf* create_pixbuf(const gchar* filename);
gboolean frame_callback(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
gboolean delete_event(GtkWidget* widget, GdkEvent* event, gpointer data);
void close_application();
// Scrolls a pane's view to the end of its buffer (nothing without either).
void scroll_to_end(GtkWidget* pane_view, GtkTextBuffer* buffer);
gboolean ScrollTimer(gpointer data);

// The entry's length limit for a saved window width: width / 6.5, 0 for no limit.
int entry_limit_for_width(int saved_width);

// Starts the program: builds the window with the icon at `icon_path`, runs the
// main loop and saves the settings when the window has been closed.
int zav_main(int argc, char** argv, const char* icon_path);

// Back to the state at start: no window, panes or entry (the widgets are not
// destroyed here).
void window_reset();
