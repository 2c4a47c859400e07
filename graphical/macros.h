// Macros 1 to 12: the Macros menu lists them by their first line, Ctrl+1 to
// Ctrl+9 send the first nine, and Setup > Macros edits them. A macro's lines
// go to the node as typed lines are sent (echoed, through the send queue),
// but not into the history. The menu also holds the sending of a text.
#pragma once

#include <gtk/gtk.h>
#include <span>
#include <string_view>

// "N: FIRST LINE" (cut to 40 characters, "…" added), "N: (empty)" for an empty macro.
inline constexpr int MacroLabelSize = 200;
void format_macro_label(char (&label)[MacroLabelSize], int n, std::string_view text);

// Builds the Macros entry of the menu bar `bar`, its keys added to `window`.
void AddMacrosMenu(GtkWidget* bar, GtkWidget* window);
// Gives the Macros items the labels of the macros as they are now.
void UpdateMacroLabels();
// Sends macro `n` (1 to 12) with its variables filled in; an empty macro, or
// one sent while not connected, says so in a box and sends nothing.
void SendMacro(int n);
// Setup > Macros: the dialog that edits the twelve macros.
void MacrosDialog(GtkWidget* item, gpointer data);

// Back to the state at start: no menu items.
void macros_reset();
