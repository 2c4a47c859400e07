// One box at a time for what the menus' actions have to say.
#include "notice_box.h"

#include "display_text.h"
#include "widgets.h"

#include <gtk/gtk.h>

namespace {

GtkWidget* Box;
char Shown[1024];

void box_gone(GtkWidget*, gpointer) {
    Box = nullptr;
    Shown[0] = '\0';
}

} // namespace

void NoticeBox(const char* message) {
    display_copy(message, Shown);
    if (Box) {
        g_object_set(Box, "text", Shown, nullptr);
        return;
    }
    Box = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr,
                                 GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                 "%s", Shown);
    gtk_window_set_title(GTK_WINDOW(Box), "ZAVDorlink");
    g_signal_connect(Box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(Box, "destroy", G_CALLBACK(box_gone), nullptr);
    gtk_widget_show_all(Box);
}

const char* NoticeShown() {
    return Shown;
}

void notice_box_reset() {
    if (Box) gtk_widget_destroy(Box);
    Box = nullptr;
    Shown[0] = '\0';
}
