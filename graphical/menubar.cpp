// The menu bar and its actions.
#include "menubar.h"

#include "auto_reconnect.h"
#include "connection.h"
#include "display_text.h"
#include "host_dialog.h"
#include "line_times.h"
#include "macros.h"
#include "pane_log.h"
#include "panes.h"
#include "settings.h"

#include <cstdint>
#include <cstdio>
#include <gdk/gdkkeysyms.h>
#include <span>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    GtkWidget* MenuBar;
    GtkWidget* DisconnectItem;
    GtkWidget* MonitorMenu;
    GtkWidget* AddPortMenuItem;
    // The host items of the Connect list and of Setup > TCP Hosts, whose labels
    // follow the host table, and the Connect list's Disconnect item.
    GtkWidget* ConnectHostItems[HostCount];
    GtkWidget* SetupHostItems[HostCount];
    GtkWidget* ConnectDisconnectItem;

    // The Connect list's ticks: they flip like any check item's and mean nothing.
    std::int32_t ConnectTicks[HostCount];
};
own_state own;

// "toggled" of Setup > Timestamps: the lines from now on carry their time.
void timestamps_toggled(GtkWidget* item, gpointer) {
    SetTimestamps(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
}

// A menu-bar entry or list item that opens `submenu`.
GtkWidget* add_submenu_item(GtkWidget* shell, const char* label, GtkWidget* submenu) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    return item;
}

GtkWidget* add_plain_item(GtkWidget* menu, const char* label) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// A check item ticked when `flag` is nonzero; the tick is set before the
// handler is connected, so that a flag from the settings goes out unchanged.
GtkWidget* add_check_item(GtkWidget* menu, const char* label, std::int32_t* flag) {
    GtkWidget* item = gtk_check_menu_item_new_with_label(label);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *flag != 0);
    g_signal_connect(item, "toggled", G_CALLBACK(Toggled), flag);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// Port item n stands for bit n - 1 of PortMask.
void append_port_item(int bit) {
    char label[24];
    std::snprintf(label, sizeof label, "Port %d", bit + 1);
    GtkWidget* item = gtk_check_menu_item_new_with_label(label);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item),
                                   (static_cast<std::uint32_t>(PortMask) >> bit) & 1u);
    g_signal_connect(item, "toggled", G_CALLBACK(PToggled), GINT_TO_POINTER(bit));
    gtk_menu_shell_append(GTK_MENU_SHELL(own.MonitorMenu), item);
}

GtkWidget* host_label_item(GtkWidget* menu, int index, bool check) {
    char label[HostLabelSize * 2];
    host_label(label, index);
    if (!check) return add_plain_item(menu, label);
    own.ConnectTicks[index] = index == CurrentHost;
    return add_check_item(menu, label, &own.ConnectTicks[index]);
}

// Closes the bar after Disconnect has run. Done from an idle call, once the
// click that opened the entry's empty list is handled: the bar then lets go
// of the pointer and the keyboard, so that a second click runs the second step
// at once and Enter in the entry works again.
gboolean close_bar(gpointer) {
    if (own.MenuBar) gtk_menu_shell_deactivate(GTK_MENU_SHELL(own.MenuBar));
    return FALSE;
}

void run_disconnect() {
    Disconnect();
    g_idle_add(close_bar, nullptr);
}

// The toolkit selects an entry of the bar also when the pointer passes over it
// while another menu is open, or when the keyboard moves across it (F10 lands
// on it while Connect is insensitive): only a click on it disconnects.
void disconnect_selected(GtkWidget*, gpointer) {
    GdkEvent* event = gtk_get_current_event();
    bool clicked = event && event->type == GDK_BUTTON_PRESS;
    if (event) gdk_event_free(event);
    if (clicked) run_disconnect();
}

// The Connect list's Disconnect item, by click, Enter or Ctrl+D: the same two
// steps as the menu bar's entry.
void disconnect_item(GtkWidget*, gpointer) {
    Disconnect();
}

} // namespace

void format_host_label(char (&label)[HostLabelSize], const char* host, const char* port,
                       const char* user) {
    if (host[0] == '\0') {
        std::snprintf(label, sizeof label, "(empty)");
        return;
    }
    char where[HostSize + PortSize + 8];
    format_host_address(where, host, port);
    if (user[0] == '\0')
        std::snprintf(label, sizeof label, "%s", where);
    else
        std::snprintf(label, sizeof label, "%s (%s)", where, user);
}

void host_label(std::span<char> shown, int index) {
    char raw[HostLabelSize];
    format_host_label(raw, Host[index], Port[index], UserName[index]);
    display_copy(raw, shown);
}

void UpdateHostLabels() {
    char label[HostLabelSize * 2];
    for (int i = 0; i < HostCount; ++i) {
        host_label(label, i);
        if (own.ConnectHostItems[i])
            gtk_menu_item_set_label(GTK_MENU_ITEM(own.ConnectHostItems[i]), label);
        if (own.SetupHostItems[i])
            gtk_menu_item_set_label(GTK_MENU_ITEM(own.SetupHostItems[i]), label);
    }
    ShowHint();
}

GtkWidget* get_menubar_menu(GtkWidget* window) {
    own.MenuBar = gtk_menu_bar_new();

    GtkWidget* connect_menu = gtk_menu_new();
    for (int i = 0; i < HostCount; ++i) {
        GtkWidget* item = host_label_item(connect_menu, i, true);
        g_signal_connect(item, "activate", G_CALLBACK(Connect), GINT_TO_POINTER(i));
        own.ConnectHostItems[i] = item;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(connect_menu), gtk_separator_menu_item_new());
    own.ConnectDisconnectItem = add_plain_item(connect_menu, "Disconnect");
    g_signal_connect(own.ConnectDisconnectItem, "activate", G_CALLBACK(disconnect_item), nullptr);
    if (window) {
        GtkAccelGroup* keys = gtk_accel_group_new();
        gtk_window_add_accel_group(GTK_WINDOW(window), keys);
        gtk_widget_add_accelerator(own.ConnectDisconnectItem, "activate", keys, GDK_d,
                                   GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
    }
    add_submenu_item(own.MenuBar, "Connect", connect_menu);

    // An entry with an empty list of its own: selecting it runs Disconnect.
    own.DisconnectItem = add_submenu_item(own.MenuBar, "Disconnect", gtk_menu_new());
    g_signal_connect(own.DisconnectItem, "activate", G_CALLBACK(disconnect_selected), nullptr);

    GtkWidget* setup_menu = gtk_menu_new();
    GtkWidget* hosts_menu = gtk_menu_new();
    for (int i = 0; i < HostCount; ++i) {
        GtkWidget* item = host_label_item(hosts_menu, i, false);
        g_signal_connect(item, "activate", G_CALLBACK(Configure), GINT_TO_POINTER(i));
        own.SetupHostItems[i] = item;
    }
    add_submenu_item(setup_menu, "TCP Hosts", hosts_menu);
    add_submenu_item(setup_menu, "Properties", gtk_menu_new());
    add_check_item(setup_menu, "Enable Bells", &Bells);
    // Each writes its pane's text to a file that the user picks.
    g_signal_connect(add_plain_item(setup_menu, "Log Monitor"), "activate", G_CALLBACK(LogMonitor),
                     nullptr);
    g_signal_connect(add_plain_item(setup_menu, "Log Output"), "activate", G_CALLBACK(LogOutput),
                     nullptr);
    add_check_item(setup_menu, "Chat Terminal Mode", &ChatMode);
    add_check_item(setup_menu, "Auto Reconnect", &Reconnect);
    g_signal_connect(add_plain_item(setup_menu, "Macros\xe2\x80\xa6"), "activate",
                     G_CALLBACK(MacrosDialog), nullptr);
    GtkWidget* times = gtk_check_menu_item_new_with_label("Timestamps");
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(times), Timestamps());
    g_signal_connect(times, "toggled", G_CALLBACK(timestamps_toggled), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(setup_menu), times);
    add_submenu_item(own.MenuBar, "Setup", setup_menu);

    own.MonitorMenu = gtk_menu_new();
    add_check_item(own.MonitorMenu, "Monitor TX", &mtxparam);
    add_check_item(own.MonitorMenu, "Monitor Supervisor", &MCOM);
    add_check_item(own.MonitorMenu, "Monitor Nodes", &MonNODES);
    add_check_item(own.MonitorMenu, "Monitor UI Only", &muionly);
    add_check_item(own.MonitorMenu, "Enable Colour", &MONColour);
    own.AddPortMenuItem = add_plain_item(own.MonitorMenu, "Add Port");
    g_signal_connect(own.AddPortMenuItem, "activate", G_CALLBACK(AddPortItem), nullptr);
    for (int bit = 0; bit < MonPorts && bit < MaxPortItems; ++bit) append_port_item(bit);
    gtk_widget_set_sensitive(own.AddPortMenuItem, MonPorts < MaxPortItems);
    add_submenu_item(own.MenuBar, "Monitor", own.MonitorMenu);
    AddMacrosMenu(own.MenuBar, window);

    gtk_widget_show_all(own.MenuBar);
    SendTraceOptions();
    return own.MenuBar;
}

void Toggled(GtkWidget* item, gpointer flag) {
    *static_cast<std::int32_t*>(flag) = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    SendTraceOptions();
}

void PToggled(GtkWidget* item, gpointer index) {
    int bit = GPOINTER_TO_INT(index);
    if (bit < 0 || bit >= MaxPortItems) return;
    std::uint32_t mask = static_cast<std::uint32_t>(PortMask);
    if (gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)))
        mask |= 1u << bit;
    else
        mask &= ~(1u << bit);
    PortMask = static_cast<std::int32_t>(mask);
    SendTraceOptions();
}

void AddPortItem() {
    // There are only 32 bits in the mask: "Add Port" stops there.
    if (!own.MonitorMenu || MonPorts >= MaxPortItems) return;
    append_port_item(MonPorts);
    ++MonPorts;
    if (MonPorts >= MaxPortItems) gtk_widget_set_sensitive(own.AddPortMenuItem, FALSE);
    gtk_widget_show_all(own.MenuBar);
}

void Connect(GtkWidget*, gpointer index) {
    int i = GPOINTER_TO_INT(index);
    if (i < 0 || i >= HostCount) return;
    CurrentHost = i;
    ReconnectStop();
    TCPConnect(Host[CurrentHost], Port[CurrentHost]);
}

// The Connect list stays open to the keyboard while connected, for its
// Disconnect item; its hosts are what cannot be chosen then.
void EnableConnectMenu() {
    for (GtkWidget* item : own.ConnectHostItems)
        if (item) gtk_widget_set_sensitive(item, TRUE);
}
void DisableConnectMenu() {
    for (GtkWidget* item : own.ConnectHostItems)
        if (item) gtk_widget_set_sensitive(item, FALSE);
}
void EnableDisconnectMenu() {
    if (own.DisconnectItem) gtk_widget_set_sensitive(own.DisconnectItem, TRUE);
    if (own.ConnectDisconnectItem) gtk_widget_set_sensitive(own.ConnectDisconnectItem, TRUE);
}
void DisableDisconnectMenu() {
    if (own.DisconnectItem) gtk_widget_set_sensitive(own.DisconnectItem, FALSE);
    if (own.ConnectDisconnectItem) gtk_widget_set_sensitive(own.ConnectDisconnectItem, FALSE);
}

bool DisconnectMenuSensitive() {
    return own.DisconnectItem && gtk_widget_get_sensitive(own.DisconnectItem);
}

void menubar_reset() {
    own = {};
}
