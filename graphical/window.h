// The main window: its widgets, its geometry, the scroll timer and start-up.
#pragma once

#include <gtk/gtk.h>

extern GtkWidget* window;
extern GtkWidget* view; // the monitor pane (upper)
extern GtkTextBuffer* text;
extern GtkWidget* view2; // the output pane (lower)
extern GtkTextBuffer* text2;
extern GtkWidget* entry;

// Window position from the settings, used once at start-up.
extern int gx, gy;
// The window's position as its last configure event gave it; saved at exit.
extern int PosX, PosY;
// Window size: from the settings at start-up, the real size once the user closes the window.
extern int width, height;

GtkWidget* create_monitor();
GtkWidget* create_output();
GdkPixbuf* create_pixbuf(const gchar* filename);
gboolean frame_callback(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
gboolean delete_event(GtkWidget* widget, GdkEvent* event, gpointer data);
void close_application();
gboolean ScrollTimer(gpointer data);

// The entry's length limit for a saved window width: width / 6.5, 0 for no limit.
int entry_limit_for_width(int saved_width);

// Starts the program: builds the window with the icon at `icon_path`, runs the
// main loop and saves the settings when the window has been closed.
int zav_main(int argc, char** argv, const char* icon_path);
