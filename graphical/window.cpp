// The main window, its geometry tracking, the scroll timer and the start-up order.
#include "window.h"

#include "auto_reconnect.h"
#include "command_line.h"
#include "connection.h"
#include "entry.h"
#include "highlights.h"
#include "menubar.h"
#include "panes.h"
#include "send_file.h"
#include "session_events.h"
#include "settings.h"

#include <cstdio>

namespace {

// Disconnect was made sensitive for a connect's wait, and goes back when the wait ends.
struct window_state {
    bool disconnect_held;
};
window_state State;

void message_box(const char* message, const char* box_title) {
    GtkWidget* box = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr,
                                            GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_OK, "%s", message);
    gtk_window_set_title(GTK_WINDOW(box), box_title);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

// A change of the session, passed on to the menu bar, the title, the hint, the
// reconnect, the highlights and a text being sent.
bool show_session(const session_report& r) {
    // The reports' texts as C strings; node_text, the only frequent one, is not copied.
    char text[256] = "";
    if (r.change != session_change::node_text)
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(r.text.size()), r.text.data());
    switch (r.change) {
    case session_change::disconnect_asked: ReconnectStop(); break;
    case session_change::connect_waiting:
        // Disconnect is at hand to end the wait sooner.
        if (!DisconnectMenuSensitive()) {
            EnableDisconnectMenu();
            State.disconnect_held = true;
        }
        break;
    case session_change::connect_given_up:
        if (State.disconnect_held) DisableDisconnectMenu();
        State.disconnect_held = false;
        break;
    case session_change::connect_failed:
        if (ReconnectTryFailed(text)) return true;
        message_box(text, "ZAVDorlink");
        break;
    case session_change::lookup_failed:
        if (ReconnectTryFailed(text)) return true;
        message_box(text, "Dorlink");
        SetTitle("Dorlink Version %s - Disconnected", VersionString);
        break;
    case session_change::connected:
        State.disconnect_held = false;
        // The user name of this session is one of its highlight words.
        HighlightsForSession(SessionUserName());
        SetTitle("Dorlink Version %s - Connected to %s", VersionString, text);
        DisableConnectMenu();
        EnableDisconnectMenu();
        ClearHint();
        ReconnectConnected();
        break;
    case session_change::ended:
        // A text being sent belongs to the session that ended.
        SendingSessionEnded();
        SetTitle("%s Version %s - Disconnected", text, VersionString);
        DisableDisconnectMenu();
        EnableConnectMenu();
        // A session the user did not end may be followed by a reconnect try.
        ReconnectSessionEnded(r.asked);
        break;
    case session_change::node_text:
        ReconnectNoteText(r.text.data(), static_cast<int>(r.text.size()));
        break;
    case session_change::reconnect_waiting: EnableDisconnectMenu(); break;
    case session_change::reconnect_over: DisableDisconnectMenu(); break;
    case session_change::host_saved: UpdateHostLabels(); break;
    }
    return false;
}

// One pane: a scrolled window holding a text view that cannot be edited.
GtkWidget* create_pane(GtkWidget*& pane_view, GtkTextBuffer*& buffer) {
    // With null adjustments the scrolled window makes its own.
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(scrolled), 3);
    gtk_widget_set_size_request(scrolled, 500, 100);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    pane_view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(pane_view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(pane_view), FALSE);
    // Borrowed from the view, so it must not be unreferenced here and is valid only while the view
    // lives.
    buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(pane_view));
    gtk_container_add(GTK_CONTAINER(scrolled), pane_view);
    gtk_widget_show(pane_view);
    return scrolled;
}

// A size from the settings that the toolkit can take: 0 (none) for a negative
// one, and no more than an X window can have.
int usable_size(int v) {
    // For example, -5 gives 0 and 40000 gives 32767.
    return v < 0 ? 0 : v > 32767 ? 32767 : v;
}

} // namespace

// Fills view and text as a side effect. The scrolled window comes back unshown and without a
// parent, so the caller has to pack and show it.
GtkWidget* create_monitor() {
    return create_pane(view, text);
}

GtkWidget* create_output() {
    return create_pane(view2, text2);
}

// On success the caller owns the reference. On failure the message goes to stderr and null is
// returned.
GdkPixbuf* create_pixbuf(const gchar* filename) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(filename, &error);
    if (!pixbuf) {
        std::fprintf(stderr, "%s\n", error->message);
        g_error_free(error);
    }
    return pixbuf;
}

// Keeps the position as gtk_window_move takes it at the next start: the outer
// corner of the window manager's frame, not the client area inside it, so
// that the window does not creep by the frame's size with every run.
gboolean frame_callback(GtkWidget* widget, GdkEventConfigure*, gpointer) {
    gtk_window_get_position(GTK_WINDOW(widget), &PosX, &PosY);
    // FALSE lets the event go on to the toolkit's own handling.
    return FALSE;
}

// Runs while the window still exists, so its size can be read and kept for SaveConfig. Returning
// FALSE lets the toolkit destroy the window, and the "destroy" signal then ends the main loop.
gboolean delete_event(GtkWidget* widget, GdkEvent*, gpointer) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    g_print("delete event occurred\n");
    g_print("%d %d\n", w, h);
    width = w;
    height = h;
    return FALSE;
}

void close_application() {
    gtk_main_quit();
}

int entry_limit_for_width(int saved_width) {
    // A width of 500 gives 76, as the fraction is cut off; zero or a negative width gives 0.
    return saved_width > 0 ? static_cast<int>(saved_width / 6.5) : 0;
}

int zav_main(int argc, char** argv, const char* icon_path) {
    int status = take_command_line(argc, argv);
    if (status >= 0) return status;
    gtk_init(&argc, &argv);
    window_watch_session();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    ReadConfig();

    gtk_window_set_default_size(GTK_WINDOW(window), usable_size(width), usable_size(height));
    gtk_window_move(GTK_WINDOW(window), gx, gy);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    g_signal_connect(window, "destroy", G_CALLBACK(close_application), nullptr);
    gtk_window_set_title(GTK_WINDOW(window), "ZAVDorlink");
    gtk_container_set_border_width(GTK_CONTAINER(window), 0);

    if (GdkPixbuf* icon = create_pixbuf(icon_path)) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }
    g_signal_connect(window, "configure-event", G_CALLBACK(frame_callback), nullptr);
    g_signal_connect(window, "delete_event", G_CALLBACK(delete_event), nullptr);
    // Focused, the window has shown the highlighted lines that came meanwhile.
    g_signal_connect(window, "focus-in-event", G_CALLBACK(highlights_seen), nullptr);

    GtkWidget* vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    GtkWidget* inner = gtk_vbox_new(FALSE, 0);
    GtkWidget* menubar = get_menubar_menu(window);
    gtk_box_pack_start(GTK_BOX(vbox), menubar, FALSE, TRUE, 1);
    gtk_box_pack_start(GTK_BOX(vbox), inner, TRUE, TRUE, 0);
    gtk_widget_show(window);

    GtkWidget* paned = gtk_vpaned_new();
    gtk_container_add(GTK_CONTAINER(inner), paned);
    gtk_widget_show(paned);
    GtkWidget* monitor = create_monitor();
    gtk_paned_add1(GTK_PANED(paned), monitor);
    gtk_widget_show(monitor);
    GtkWidget* output = create_output();
    gtk_paned_add2(GTK_PANED(paned), output);
    gtk_widget_show(output);

    GtkWidget* separator = gtk_hseparator_new();
    gtk_box_pack_start(GTK_BOX(vbox), separator, FALSE, TRUE, 0);
    GtkWidget* entry_box = gtk_vbox_new(FALSE, 10);
    gtk_container_set_border_width(GTK_CONTAINER(entry_box), 1);
    gtk_box_pack_start(GTK_BOX(vbox), entry_box, FALSE, FALSE, 0);

    entry = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(entry), entry_limit_for_width(width));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    g_signal_connect(entry, "activate", G_CALLBACK(enter_callback), entry);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(entry_key_press), nullptr);
    g_signal_connect(entry, "insert-text", G_CALLBACK(entry_insert_text),
                     const_cast<paste_hooks*>(&EntryPasteHooks));
    gtk_box_pack_start(GTK_BOX(entry_box), entry, FALSE, FALSE, 0);
    gtk_widget_grab_focus(entry);
    gtk_widget_show_all(window);

    create_colour_tags();
    ShowHint();
    g_timeout_add(200, PollTimer, nullptr);

    gtk_main();

    SaveConfig();
    return 0;
}

void window_watch_session() {
    session_watch(show_session);
}

void window_reset() {
    window = view = view2 = entry = nullptr;
    text = text2 = nullptr;
    State = {};
}
