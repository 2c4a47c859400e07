// The main window's widgets, for the modules that write into them or place a
// dialog over them. window.cpp builds them; each is nullptr until then, and
// everything that uses one accepts that.
#pragma once

#include <gtk/gtk.h>

extern GtkWidget* window;
extern GtkWidget* view; // the monitor pane (upper)
extern GtkTextBuffer* text;
extern GtkWidget* view2; // the output pane (lower)
extern GtkTextBuffer* text2;
extern GtkWidget* entry;
