// The Compose dialog.
#include "compose.h"

#include "send_file.h"
#include "widgets.h"

#include <cstring>

namespace {

// Positive ids keep the buttons apart from GTK's own responses, which are negative.
enum { ResponseSend = 1, ResponseCancel = 2 };

} // namespace

void Compose(GtkWidget*, gpointer) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Compose", window ? GTK_WINDOW(window) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Send",
        ResponseSend, "gtk-cancel", ResponseCancel, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 520, 360);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget* draft = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(scrolled), draft);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(draft);

    // gtk_dialog_run spins a nested main loop, so timers and socket watches still fire while the
    // draft is written. Closing the window gives neither button's id and so drops the draft as
    // Cancel does.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == ResponseSend) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(draft));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // The text is a newly allocated copy, so it outlives the dialog destroyed next; the buffer
        // must be read before that.
        gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        gtk_widget_destroy(dialog);
        // An empty draft is passed on as well, as a view of length 0.
        SendText(std::string_view(all, std::strlen(all)), ComposeName);
        g_free(all);
        return;
    }
    gtk_widget_destroy(dialog);
}
