// Enter in the input entry.
#include "entry.h"

#include "auto_reconnect.h"
#include "connection.h"
#include "panes.h"
#include "settings.h"

#include <cstring>

void enter_callback(GtkWidget*, GtkWidget* entry) {
    const gchar* typed = gtk_entry_get_text(GTK_ENTRY(entry));
    int len = static_cast<int>(std::strlen(typed));
    if (Connected) {
        SendMsg(typed, len);
        SendMsg("\r", 1);
        WritetoOutputWindow(typed, len);
        WritetoOutputWindow("\r", 1);
    } else {
        ReconnectStop();
        TCPConnect(Host[CurrentHost], Port[CurrentHost]);
    }
    gtk_entry_set_text(GTK_ENTRY(entry), "");
}
