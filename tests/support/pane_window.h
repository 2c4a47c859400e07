// ZAVDorlink's two panes in a window of their own, built as the program builds
// them, and the node's bytes written into them.
#pragma once

#include "panes.h"
#include "window.h"

#include <gtk/gtk.h>
#include <string_view>

// A shown window with the monitor pane above the output pane and the colour
// tags made; the caller destroys it.
inline GtkWidget* pane_window_new() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* paned = gtk_vpaned_new();
    gtk_container_add(GTK_CONTAINER(window), paned);
    gtk_paned_add1(GTK_PANED(paned), create_monitor());
    gtk_paned_add2(GTK_PANED(paned), create_output());
    gtk_widget_show_all(window);
    create_colour_tags();
    return window;
}

inline void write_mon(std::string_view s) {
    WritetoMonWindow(s.data(), static_cast<int>(s.size()));
}
inline void write_out(std::string_view s) {
    WritetoOutputWindow(s.data(), static_cast<int>(s.size()));
}
