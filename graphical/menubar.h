// The menu bar: hosts, disconnect, setup and the monitor filters.
#pragma once

#include <gtk/gtk.h>

// Builds the whole menu bar from the settings read before, shows it and sends
// the trace options command (nothing while no socket is open).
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

void EnableConnectMenu();
void DisableConnectMenu();
void EnableDisconnectMenu();
void DisableDisconnectMenu();

// Back to the state at start: no menu bar and no items (the widgets are not
// destroyed; they go with their window), no ticks in the Connect list.
void menubar_reset();
