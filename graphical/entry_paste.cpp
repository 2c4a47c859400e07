// A long paste into the input entry.
#include "entry_paste.h"

#include "paste_split.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// This module's own state; own = {} puts it back as at start, once its box
// is destroyed.
struct own_state {
    bool OwnInsert = false;      // set while the handler puts text into the entry itself
    GtkWidget* CutBox = nullptr; // the open box that says text was cut
};
own_state own;

// Says that text was cut, in one box at a time that does not wait for its OK,
// since the entry is in the middle of taking the text.
void tell_cut(GtkWidget* over, int max_chars) {
    if (own.CutBox) return;
    char message[CutMessageSize];
    format_cut_message(message, max_chars);
    GtkWidget* top = gtk_widget_get_toplevel(over);
    own.CutBox = gtk_message_dialog_new(gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr,
                                        GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                        GTK_BUTTONS_OK, "%s", message);
    gtk_window_set_title(GTK_WINDOW(own.CutBox), "ZAVDorlink");
    g_signal_connect(own.CutBox, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(own.CutBox, "destroy", G_CALLBACK(gtk_widget_destroyed), &own.CutBox);
    gtk_widget_show_all(own.CutBox);
}

// The bytes that sending every piece but the last takes in the send queue
// (each piece with its CR); `rest` becomes the last piece, which the entry holds.
std::size_t bytes_to_send(std::string_view whole, int max_chars, std::string_view& rest) {
    std::size_t bytes = 0;
    rest = whole;
    while (!entry_holds(rest, max_chars)) {
        std::size_t n = entry_piece(rest, max_chars);
        bytes += n + 1;
        rest.remove_prefix(n);
    }
    return bytes;
}

// Sends the pieces before `rest` as lines.
void send_pieces(const paste_hooks& hooks, std::string_view whole, std::string_view rest,
                 int max_chars) {
    std::string_view left = whole.substr(0, whole.size() - rest.size());
    while (!left.empty()) {
        std::size_t n = entry_piece(left, max_chars);
        hooks.send_line(left.substr(0, n));
        left.remove_prefix(n);
    }
}

} // namespace

void entry_insert_text(GtkEditable* editable, gchar* new_text, gint new_length, gint* position,
                       gpointer data) {
    const auto* hooks = static_cast<const paste_hooks*>(data);
    if (own.OwnInsert || !new_text || !hooks) return;
    std::string_view add(new_text, new_length < 0 ? std::strlen(new_text)
                                                  : static_cast<std::size_t>(new_length));
    if (utf8_chars(add) <= 1) return;
    GtkEntry* e = GTK_ENTRY(editable);
    int max_chars = gtk_entry_get_max_length(e);
    std::string_view held = gtk_entry_get_text(e);
    // The text as it would stand with the insertion whole.
    std::size_t at = static_cast<std::size_t>(
        g_utf8_offset_to_pointer(held.data(), *position > 0 ? *position : 0) - held.data());
    if (at > held.size()) at = held.size();
    std::string whole;
    whole.reserve(held.size() + add.size());
    whole.append(held.substr(0, at)).append(add).append(held.substr(at));
    if (entry_holds(whole, max_chars)) return;

    std::string_view rest;
    std::size_t bytes = bytes_to_send(whole, max_chars, rest);
    if (!hooks->can_send(bytes)) {
        // Nothing can go now: the entry keeps what fits, and the user is told.
        tell_cut(GTK_WIDGET(editable), max_chars);
        return;
    }
    send_pieces(*hooks, whole, rest, max_chars);
    // The entry keeps the last piece, the cursor where the inserted text ends.
    std::size_t rest_from = whole.size() - rest.size(), inserted_end = at + add.size();
    std::size_t cursor =
        inserted_end > rest_from ? utf8_chars(rest.substr(0, inserted_end - rest_from)) : 0;
    own.OwnInsert = true;
    gtk_editable_delete_text(editable, 0, -1);
    gint p = 0;
    gtk_editable_insert_text(editable, rest.data(), static_cast<gint>(rest.size()), &p);
    own.OwnInsert = false;
    *position = static_cast<gint>(cursor);
    g_signal_stop_emission_by_name(editable, "insert-text");
}

void entry_paste_reset() {
    if (own.CutBox) gtk_widget_destroy(own.CutBox);
    own = {};
}
