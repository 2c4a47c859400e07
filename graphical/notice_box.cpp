// One box at a time for what the menus' actions have to say.
#include "notice_box.h"

#include "display_text.h"
#include "widgets.h"

#include <gtk/gtk.h>

namespace {

// This module's own state; own = {} puts it back as at start, once the box
// is destroyed.
struct own_state {
    GtkWidget* Box = nullptr;
    char Shown[1024];
};
own_state own;

void box_gone(GtkWidget*, gpointer) {
    own.Box = nullptr;
    own.Shown[0] = '\0';
}

} // namespace

void NoticeBox(const char* message) {
    display_copy(message, own.Shown);
    if (own.Box) {
        g_object_set(own.Box, "text", own.Shown, nullptr);
        return;
    }
    own.Box = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr,
                                     GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                     GTK_BUTTONS_OK, "%s", own.Shown);
    gtk_window_set_title(GTK_WINDOW(own.Box), "ZAVDorlink");
    g_signal_connect(own.Box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(own.Box, "destroy", G_CALLBACK(box_gone), nullptr);
    gtk_widget_show_all(own.Box);
}

const char* NoticeShown() {
    return own.Shown;
}

void notice_box_reset() {
    if (own.Box) gtk_widget_destroy(own.Box);
    own = {};
}
