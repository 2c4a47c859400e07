// A text sent at the node's pace: the file read whole, its lines fed to the
// send queue while the queue is under half full, and the progress in the title.
#include "send_file.h"

#include "connection.h"
#include "notice_box.h"
#include "paced_send.h"
#include "panes.h"
#include "text_file.h"
#include "title_notice.h"
#include "widgets.h"

#include <cstdio>
#include <cstring>

namespace {

// While lines are left, the queue is looked at again this often.
constexpr guint FeedEveryMs = 100;

// This module's own state; own = {} puts it back as at start, once its timer
// is removed.
struct own_state {
    // The text being sent stays here until its last line has been handed over.
    char Room[TEXT_FILE_MAX];
    paced_send Send{};
    guint FeedTimer = 0;
    GtkWidget* StopItem = nullptr; // the menu's Stop entry, sensitive while a text is sent
};
own_state own;

void show_progress() {
    char progress[ShownTitleSize];
    paced_progress(own.Send, progress);
    TitleProgress(progress);
    if (own.StopItem) gtk_widget_set_sensitive(own.StopItem, own.Send.active);
}

void stop_timer() {
    if (own.FeedTimer) g_source_remove(own.FeedTimer);
    own.FeedTimer = 0;
}

// A line is sent and echoed as Enter sends and echoes a typed one.
bool hand_line(void*, std::string_view line) {
    if (!Connected || !QueueLine(line, "\r")) return false;
    WritetoOutputWindow(line.data(), static_cast<int>(line.size()));
    WritetoOutputWindow("\r", 1);
    return true;
}

gboolean feed(gpointer);

// Hands what the queue has room for; while lines are left, looks again soon.
void feed_now() {
    paced_step step =
        paced_feed(own.Send, send_queue_length(SendQueue), SEND_QUEUE_BYTES, hand_line, nullptr);
    show_progress();
    if (step == paced_step::waiting) {
        if (!own.FeedTimer) own.FeedTimer = g_timeout_add(FeedEveryMs, feed, nullptr);
        return;
    }
    stop_timer();
}

gboolean feed(gpointer) {
    own.FeedTimer = 0;
    feed_now();
    return FALSE;
}

// Whether a send may start now; says why not in a box.
bool may_start(const char* name) {
    char why[PACED_NAME_BYTES + 128];
    if (!Connected || sock == -1)
        std::snprintf(why, sizeof why, "Not connected: %s is not sent.", name);
    else if (own.Send.active)
        std::snprintf(why, sizeof why, "Still sending %s: Stop Sending first.",
                      own.Send.name.data());
    else
        return true;
    NoticeBox(why);
    return false;
}

void start(std::string_view text, const char* name) {
    paced_start(own.Send, text, name);
    if (!own.Send.active) {
        char why[PACED_NAME_BYTES + 64];
        std::snprintf(why, sizeof why, "%s has no lines: nothing is sent.", name);
        NoticeBox(why);
        return;
    }
    feed_now();
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash && slash[1] ? slash + 1 : path;
}

} // namespace

void SendTextFile(GtkWidget*, gpointer) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "Send Text File", window ? GTK_WINDOW(window) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
        "gtk-cancel", GTK_RESPONSE_CANCEL, "gtk-open", GTK_RESPONSE_ACCEPT, nullptr);
    // The folder the program was started in, rather than the recently used files.
    gchar* here = g_get_current_dir();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), here);
    g_free(here);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        gtk_widget_destroy(chooser);
        if (path) SendFilePath(path);
        g_free(path);
        return;
    }
    gtk_widget_destroy(chooser);
}

bool SendFilePath(const char* path) {
    const char* name = base_name(path);
    if (!may_start(name)) return false;
    std::size_t len = 0;
    char reason[256];
    if (!text_file_read(path, own.Room, len, reason)) {
        char why[PACED_NAME_BYTES + sizeof reason + 32];
        std::snprintf(why, sizeof why, "%s is not sent: %s.", name, reason);
        NoticeBox(why);
        return false;
    }
    start(std::string_view(own.Room, len), name);
    return own.Send.active || own.Send.handed > 0;
}

bool SendText(std::string_view text, const char* name) {
    if (!may_start(name)) return false;
    if (const char* refusal = text_file_refusal(text)) {
        char why[PACED_NAME_BYTES + 128];
        std::snprintf(why, sizeof why, "%s is not sent: %s.", name, refusal);
        NoticeBox(why);
        return false;
    }
    std::memcpy(own.Room, text.data(), text.size());
    start(std::string_view(own.Room, text.size()), name);
    return own.Send.active || own.Send.handed > 0;
}

void StopSending(GtkWidget*, gpointer) {
    paced_stop(own.Send);
    stop_timer();
    show_progress();
}

void SendingSessionEnded() {
    if (!own.Send.active && !own.FeedTimer) return;
    StopSending(nullptr, nullptr);
}

bool Sending() {
    return own.Send.active;
}

void SetStopSendingItem(GtkWidget* item) {
    own.StopItem = item;
    if (own.StopItem) gtk_widget_set_sensitive(own.StopItem, own.Send.active);
}

void send_file_reset() {
    stop_timer();
    own = {};
}
