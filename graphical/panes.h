// The pane writers: lines with colour tags into the monitor and output panes.
#pragma once

#include "colours.h"
#include "line_assembly.h"

#include "settings.h"

#include <gtk/gtk.h>

// Each pane keeps its newest lines, 10,000 unless the setting Scrollback says
// otherwise; one line more drops the oldest.
inline constexpr int MaxPaneLines = 10000;
[[nodiscard]] int PaneLineBound();

// The output pane's partial line and colour tags.
extern unsigned char Save[PartialLineSize];
extern int SaveLen;
extern GtkTextTag* tag[ColourTagCount];
// The monitor pane's.
extern unsigned char MonSave[PartialLineSize];
extern int MonSaveLen;
extern GtkTextTag* tagm[ColourTagCount];

// Creates the 100 colour tags of each pane's buffer, the output pane's first.
void create_colour_tags();

// Write `len` bytes to a pane; a line shows when its CR arrives. The monitor
// pane also sounds the bell for each BEL while bells are enabled. Only the
// node's text (`from_node`) is highlighted, never the client's own lines.
void WritetoOutputWindow(const char* data, int len, bool from_node = false);
void WritetoMonWindow(const char* data, int len, bool from_node = false);
// The background of a highlighted line (which is bold as well), and the dim
// colour of the times before the lines.
inline constexpr const char* HighlightBackground = "#ffe07a";
inline constexpr const char* TimeColour = "#8c8c8c";

// The start-up hint of the output pane: one line that says how to begin. It is
// never sent, saved or logged, and it goes when the pane gets anything else or
// a connection is made.
inline constexpr int HintSize = 160;
inline constexpr const char* NoHostHint = "No host yet: Setup > TCP Hosts to add one.";
// The hint for host `current`: "Press Enter to connect to HOST:PORT." when it
// is set, the no-host line otherwise.
void format_hint(char (&line)[HintSize], int current);
// "HOST:PORT", with an IPv6 address in brackets.
void format_host_address(char (&out)[HostSize + PortSize + 8], const char* host, const char* port);
// Shows the hint for the current host while the output pane holds nothing else.
void ShowHint();
void ClearHint();
bool HintShowing();

// Between these two the pane writers do not scroll after each write; the
// second scrolls each pane that got a line to its end, once.
void HoldScrolling();
void ScrollHeldPanes();

// Scrolls a pane's view to the end of its buffer (nothing without either).
void scroll_to_end(GtkWidget* pane_view, GtkTextBuffer* buffer);
// Scrolls both panes to their ends.
gboolean ScrollTimer(gpointer data);

// Back to the state at start: no partial lines, no colour tags, nothing
// held, no scroll waiting, no hint.
void panes_reset();
