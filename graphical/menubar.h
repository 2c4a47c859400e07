// The menu bar: hosts, disconnect, setup and the monitor filters.
#pragma once

#include "settings.h"

#include <gtk/gtk.h>
#include <span>

// "HOST:PORT (USER)", "HOST:PORT" without a user name, "(empty)" for an unset host.
inline constexpr int HostLabelSize = HostSize + PortSize + UserNameSize + 16;
void format_host_label(char (&label)[HostLabelSize], const char* host, const char* port,
                       const char* user);
// The label of host `index` as the menus show it (valid UTF-8).
void host_label(std::span<char> shown, int index);
// Gives the host items of the Connect list and of Setup > TCP Hosts the
// labels of the host table as it is now (after the host dialog has saved),
// and the start-up hint its host.
void UpdateHostLabels();

// Builds the whole menu bar from the settings read before, shows it and sends
// the trace options command (nothing while no socket is open). Ctrl+D, the
// Connect list's Disconnect, is added to `window`'s keys.
GtkWidget* get_menubar_menu(GtkWidget* window);

// "toggled" of the check items: stores the tick (1 or 0) in the flag at
// `flag` and sends the trace options command.
void Toggled(GtkWidget* item, gpointer flag);
// "toggled" of port item `index` + 1: sets bit `index` of PortMask to the tick.
void PToggled(GtkWidget* item, gpointer index);
// "Add Port": appends the next port item, up to 32.
void AddPortItem();
// A host of the Connect list: selects host `index` and connects to it.
void Connect(GtkWidget* item, gpointer index);

// The Connect list's hosts (the list itself stays open for its Disconnect).
void EnableConnectMenu();
void DisableConnectMenu();
// The menu bar's Disconnect and the Connect list's.
void EnableDisconnectMenu();
void DisableDisconnectMenu();
// Whether the menu bar's Disconnect entry can be chosen now.
[[nodiscard]] bool DisconnectMenuSensitive();

// Back to the state at start: no menu bar and no items (the widgets are not
// destroyed; they go with their window), no ticks in the Connect list.
void menubar_reset();
