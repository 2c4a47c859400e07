// The pane writers: lines with colour tags into the monitor and output panes.
#pragma once

#include "colours.h"
#include "line_assembly.h"

#include <gtk/gtk.h>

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
// pane also sounds the bell for each BEL while bells are enabled.
void WritetoOutputWindow(const char* data, int len);
void WritetoMonWindow(const char* data, int len);

// Back to the state at start: no partial lines, no colour tags.
void panes_reset();
