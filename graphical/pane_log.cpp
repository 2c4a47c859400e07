// Saving a pane's text to a file from the Setup menu.
#include "pane_log.h"

#include "panes.h"
#include "widgets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Saves a pane's text to a file chosen in a dialog. LogMonitor passes the buffer text and
// LogOutput text2, and write_pane_text does the writing and reports failure through its result. A
// warning box then opens over the chooser, so it is closed before the chooser is destroyed. A
// missing buffer or path writes nothing and shows no message.
void ask_and_write(GtkTextBuffer* buffer, const char* title) {
    if (!buffer) return;
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        title, window ? GTK_WINDOW(window) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "gtk-cancel",
        GTK_RESPONSE_CANCEL, "gtk-save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (path && !write_pane_text(buffer, path)) {
            GtkWidget* box = gtk_message_dialog_new(
                GTK_WINDOW(chooser), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                GTK_BUTTONS_OK, "The text could not be written to %s", path);
            gtk_window_set_title(GTK_WINDOW(box), title);
            gtk_dialog_run(GTK_DIALOG(box));
            gtk_widget_destroy(box);
        }
        g_free(path);
    }
    gtk_widget_destroy(chooser);
}

} // namespace

// While the hint is showing, the output pane gives an empty range and so an empty file.
bool write_pane_text(GtkTextBuffer* buffer, const char* path) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // The start-up hint is not part of the session.
    if (buffer == text2 && HintShowing()) start = end;
    gchar* all = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    // The mode applies only when the file is created; an existing one keeps its permissions. It is
    // emptied here, so a later failure leaves a partial text.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    const char* p = all;
    gsize left = strlen(all);
    // One write may take only part: 4096 of 10000 bytes leaves 5904 for the next round. An
    // interrupted call is repeated, while a result of 0 counts as failure and ends the loop.
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<gsize>(n);
        }
    }
    // Some write errors surface only on closing, so a failed close also makes the result false.
    if (fd >= 0 && close(fd) != 0) ok = false;
    g_free(all);
    return ok;
}

void LogMonitor(GtkWidget*, gpointer) {
    ask_and_write(text, "Log Monitor");
}

void LogOutput(GtkWidget*, gpointer) {
    ask_and_write(text2, "Log Output");
}
