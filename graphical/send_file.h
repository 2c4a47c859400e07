// Sending a text file, or a draft from Compose, to the node at its pace: its
// lines go through the send queue as typed lines are sent, each fed only
// while the queue is under half full, with the progress in the window title.
#pragma once

#include <gtk/gtk.h>
#include <string_view>

// "Send Text File…": the toolkit's file chooser, then SendFilePath.
void SendTextFile(GtkWidget* item, gpointer data);
// Sends the file at `path`, shown by its base name. A file that is refused
// (NUL bytes, over 1 MiB, not a regular file, unreadable) or a send that
// cannot start (not connected, another send under way) says why in a box.
// Returns whether the send started.
bool SendFilePath(const char* path);
// Sends `text` as a file named `name` is sent (Compose…).
bool SendText(std::string_view text, const char* name);
// "Stop Sending": no new line is handed to the send queue; what it holds
// still goes out, whole lines only.
void StopSending(GtkWidget* item, gpointer data);
// The session has ended: the send stops.
void SendingSessionEnded();
// Whether a send is under way.
[[nodiscard]] bool Sending();
// The menu item that stops a send: it can be chosen only while one runs.
void SetStopSendingItem(GtkWidget* item);

// Back to the state at start: nothing being sent, no timer, no item.
void send_file_reset();
