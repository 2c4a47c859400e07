// The main window's widgets.
#include "widgets.h"

GtkWidget* window;
GtkWidget* view;
GtkTextBuffer* text;
GtkWidget* view2;
GtkTextBuffer* text2;
GtkWidget* entry;
