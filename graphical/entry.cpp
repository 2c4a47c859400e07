// Enter, Up and Down in the input entry.
#include "entry.h"

#include "auto_reconnect.h"
#include "connection.h"
#include "panes.h"
#include "send_queue.h"
#include "settings.h"

#include <algorithm>
#include <cstring>
#include <gdk/gdkkeysyms.h>
#include <string_view>

entry_history<HistoryLineSize> EntryHistory;

namespace {

bool paste_can_send(std::size_t bytes) {
    return Connected && sock != -1 && send_queue_fits(SendQueue, bytes);
}

// A piece is sent and echoed as Enter sends and echoes a line; the room for
// all pieces was checked first, so the queue takes it.
void paste_send_line(std::string_view line) {
    if (!QueueLine(line, "\r")) return;
    WritetoOutputWindow(line.data(), static_cast<int>(line.size()));
    WritetoOutputWindow("\r", 1);
}

void show_in_entry(GtkWidget* entry, std::string_view text) {
    // The entry takes NUL-terminated text; a history line is at most 4095 bytes.
    static char buf[HistoryLineSize];
    std::size_t n = std::min(text.size(), sizeof buf - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    gtk_entry_set_text(GTK_ENTRY(entry), buf);
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
}

} // namespace

const paste_hooks EntryPasteHooks{paste_can_send, paste_send_line};

void enter_callback(GtkWidget*, GtkWidget* entry) {
    const gchar* typed = gtk_entry_get_text(GTK_ENTRY(entry));
    std::string_view line(typed, std::strlen(typed));
    if (Connected) {
        // A line that does not fit the send queue stays in the entry, so
        // that nothing typed is lost; the box has said so.
        if (!QueueLine(line, "\r")) return;
        history_add(EntryHistory, line);
        WritetoOutputWindow(line.data(), static_cast<int>(line.size()));
        WritetoOutputWindow("\r", 1);
    } else {
        history_add(EntryHistory, line);
        ReconnectStop();
        // Enter again while the connect waits leaves that connect waiting.
        if (!ConnectPending()) TCPConnect(Host[CurrentHost], Port[CurrentHost]);
    }
    gtk_entry_set_text(GTK_ENTRY(entry), "");
}

gboolean entry_key_press(GtkWidget* entry, GdkEventKey* event, gpointer) {
    if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
    std::string_view shown;
    if (event->keyval == GDK_Up || event->keyval == GDK_KP_Up) {
        const gchar* now = gtk_entry_get_text(GTK_ENTRY(entry));
        if (history_up(EntryHistory, now, shown)) show_in_entry(entry, shown);
        return TRUE; // Up never moves the focus out of the entry
    }
    if (event->keyval == GDK_Down || event->keyval == GDK_KP_Down) {
        if (history_down(EntryHistory, shown)) show_in_entry(entry, shown);
        return TRUE;
    }
    return FALSE;
}
