// The Macros menu, its keys, the sending of a macro and the dialog that edits them.
#include "macros.h"

#include "compose.h"
#include "connection.h"
#include "display_text.h"
#include "macro_text.h"
#include "notice_box.h"
#include "panes.h"
#include "send_file.h"
#include "settings.h"
#include "widgets.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <gdk/gdkkeysyms.h>

namespace {

// Builds the Macros menu, sends a chosen macro through the send queue and edits the texts in a
// modal dialog. Slot i of MacroItems holds the item of macro i + 1: AddMacrosMenu fills the slots,
// UpdateMacroLabels relabels them and macros_reset clears them. A menu item or its key reaches
// SendMacro, which finishes its checks before the first line is queued. The dialog stores the
// edited texts in SharedKeys, relabels the menu and then saves.
GtkWidget* MacroItems[MACRO_COUNT];
constexpr std::size_t LabelChars = 40;

void macro_activated(GtkWidget*, gpointer n) {
    SendMacro(GPOINTER_TO_INT(n));
}

GtkWidget* add_item(GtkWidget* menu, const char* label, GCallback handler) {
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    g_signal_connect(item, "activate", handler, nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// Whether the lines of `text` fit the send queue's free room all together,
// each with its CR, so that a macro goes whole or not at all.
bool queue_takes(std::string_view text) {
    // Lines of 2 and 3 bytes need 3 + 4 = 7 bytes of room, the extra one in each being its CR.
    std::size_t need = 0;
    std::string_view rest = text, line;
    while (macro_next_line(rest, line)) need += line.size() + 1;
    return send_queue_fits(SendQueue, need);
}

// Takes a macro's text from its editor. An unchanged text keeps the macro's
// own bytes, so that one that is not UTF-8 is not rewritten by merely pressing OK.
void take_macro(const char* typed, std::array<char, MACRO_BYTES>& macro) {
    // Converted just as MacrosDialog fills its editors, with a buffer of the same size. If the two
    // differed, an untouched macro could compare as edited and lose its own bytes.
    char shown[MACRO_BYTES * 2];
    display_copy(macro.data(), shown);
    if (std::strcmp(typed, shown) != 0) copy_field(macro.data(), MACRO_BYTES, typed);
}

} // namespace

// Works on the raw bytes, so a caller that shows the label must convert it to valid UTF-8
// afterwards, as UpdateMacroLabels does. A text without a first line gives, for macro 3, "3:
// (empty)".
void format_macro_label(char (&label)[MacroLabelSize], int n, std::string_view text) {
    std::string_view rest = text, first;
    if (!macro_next_line(rest, first)) {
        std::snprintf(label, sizeof label, "%d: (empty)", n);
        return;
    }
    // Cut by characters, not bytes, and never inside one.
    std::size_t at = 0, chars = 0;
    auto bytes = std::span(reinterpret_cast<const unsigned char*>(first.data()), first.size());
    while (at < bytes.size() && chars < LabelChars) {
        // A length of 0 marks bytes that form no character; stepping over one byte then keeps the
        // loop moving and counts it as one character. For 41 characters of two bytes each, the
        // loop ends at byte 80 of 82, so the label is cut; exactly 40 characters end at the line's
        // size and get no ellipsis.
        std::size_t n1 = utf8_sequence_length(bytes.subspan(at));
        at += n1 ? n1 : 1;
        ++chars;
    }
    const bool cut = at < first.size();
    // The precision bounds the copy because the view's bytes are not terminated where the line
    // ends.
    std::snprintf(label, sizeof label, "%d: %.*s%s", n, static_cast<int>(at), first.data(),
                  cut ? "\xe2\x80\xa6" : "");
}

void AddMacrosMenu(GtkWidget* bar, GtkWidget* window) {
    GtkWidget* menu = gtk_menu_new();
    // Without a window the menu is still built, only without its Ctrl keys.
    GtkAccelGroup* keys = window ? gtk_accel_group_new() : nullptr;
    if (keys) gtk_window_add_accel_group(GTK_WINDOW(window), keys);
    for (int i = 0; i < MACRO_COUNT; ++i) {
        MacroItems[i] = gtk_menu_item_new_with_label("");
        g_signal_connect(MacroItems[i], "activate", G_CALLBACK(macro_activated),
                         GINT_TO_POINTER(i + 1));
        // The digit key values follow one another, so i = 0 gives Ctrl+1 and i = 8 gives Ctrl+9.
        // Later macros have no single digit left and are reached from the menu alone.
        if (keys && i < 9)
            gtk_widget_add_accelerator(MacroItems[i], "activate", keys, GDK_1 + i, GDK_CONTROL_MASK,
                                       GTK_ACCEL_VISIBLE);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), MacroItems[i]);
    }
    // The items were made with empty labels, so this has to come after the loop that fills
    // MacroItems.
    UpdateMacroLabels();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    add_item(menu, "Send Text File\xe2\x80\xa6", G_CALLBACK(SendTextFile));
    add_item(menu, "Compose\xe2\x80\xa6", G_CALLBACK(Compose));
    SetStopSendingItem(add_item(menu, "Stop Sending", G_CALLBACK(StopSending)));
    GtkWidget* entry_item = gtk_menu_item_new_with_label("Macros");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry_item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), entry_item);
}

// Skips slots that hold no item, so it may be called before the menu exists or after a reset. Each
// label is cut first and converted second, into twice the room.
void UpdateMacroLabels() {
    char raw[MacroLabelSize], shown[MacroLabelSize * 2];
    for (int i = 0; i < MACRO_COUNT; ++i) {
        if (!MacroItems[i]) continue;
        format_macro_label(raw, i + 1, session_macro(SharedKeys, i + 1));
        display_copy(raw, shown);
        gtk_menu_item_set_label(GTK_MENU_ITEM(MacroItems[i]), shown);
    }
}

// Numbers outside 1 to MACRO_COUNT are ignored without a box; the other refusals each show one.
// Expansion comes before the queue check because filling in the variables can change the length
// that has to fit.
void SendMacro(int n) {
    if (n < 1 || n > MACRO_COUNT) return;
    char why[128];
    std::string_view text = session_macro(SharedKeys, n);
    if (macro_line_count(text) == 0) {
        std::snprintf(why, sizeof why, "Macro %d is empty: nothing is sent.", n);
        NoticeBox(why);
        return;
    }
    if (!Connected || sock == -1) {
        std::snprintf(why, sizeof why, "Not connected: macro %d is not sent.", n);
        NoticeBox(why);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The views rest and line point into this one shared buffer, so nothing may expand another
    // macro until the loop below has ended.
    static char expanded[MACRO_EXPANDED_BYTES];
    std::size_t len = 0;
    if (!macro_expand(text, SessionUserName(), local, expanded, len)) {
        std::snprintf(why, sizeof why, "Macro %d is too long once filled in: nothing is sent.", n);
        NoticeBox(why);
        return;
    }
    std::string_view rest(expanded, len), line;
    // The view is passed by value, so counting its lines leaves rest at the start for the sending
    // loop.
    if (!queue_takes(rest)) {
        std::snprintf(why, sizeof why, "%s", QueueFullMsg);
        NoticeBox(why);
        return;
    }
    // A line is echoed only once it is queued. If the queue refuses one after all, that line and
    // those after it are neither sent nor echoed.
    while (macro_next_line(rest, line)) {
        if (!QueueLine(line, "\r")) return;
        WritetoOutputWindow(line.data(), static_cast<int>(line.size()));
        WritetoOutputWindow("\r", 1);
    }
}

void MacrosDialog(GtkWidget*, gpointer) {
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Macros", window ? GTK_WINDOW(window) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "gtk-ok",
        GTK_RESPONSE_OK, "gtk-cancel", GTK_RESPONSE_CANCEL, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 560, 520);
    GtkWidget* table = gtk_table_new(MACRO_COUNT, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 4);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    // The buffers belong to their text views, so the texts must be read before the dialog is
    // destroyed.
    GtkTextBuffer* buffers[MACRO_COUNT];
    for (int i = 0; i < MACRO_COUNT; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Macro %d", i + 1);
        GtkWidget* label = gtk_label_new(name);
        gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.0f);
        gtk_table_attach(GTK_TABLE(table), label, 0, 1, i, i + 1, GTK_FILL, GTK_FILL, 0, 0);
        GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_AUTOMATIC,
                                       GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(frame), GTK_SHADOW_IN);
        gtk_widget_set_size_request(frame, -1, 44);
        GtkWidget* text_view = gtk_text_view_new();
        buffers[i] = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
        char shown[MACRO_BYTES * 2];
        display_copy(SharedKeys.macros[i].data(), shown);
        gtk_text_buffer_set_text(buffers[i], shown, -1);
        gtk_container_add(GTK_CONTAINER(frame), text_view);
        gtk_table_attach(GTK_TABLE(table), frame, 1, 2, i, i + 1,
                         static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL), GTK_FILL, 0, 0);
    }
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), table);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog);

    // Any other response, such as Cancel or closing the dialog, leaves the macros, the labels and
    // the saved settings as they were.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        for (int i = 0; i < MACRO_COUNT; ++i) {
            GtkTextIter start, end;
            gtk_text_buffer_get_bounds(buffers[i], &start, &end);
            // The returned text is a new copy, freed once take_macro has compared or copied it.
            gchar* typed = gtk_text_buffer_get_text(buffers[i], &start, &end, FALSE);
            take_macro(typed, SharedKeys.macros[i]);
            g_free(typed);
        }
        // Done before saving, so the menu matches the macros in memory even when the save fails;
        // the edits are not rolled back then.
        UpdateMacroLabels();
        char failure[SaveFailureSize];
        if (!SaveSharedKeys(failure)) {
            char why[SaveFailureSize + 64];
            std::snprintf(why, sizeof why, "The macros are not saved: %s.", failure);
            NoticeBox(why);
        }
    }
    gtk_widget_destroy(dialog);
}

void macros_reset() {
    // Drops the pointers without destroying the widgets; UpdateMacroLabels then does nothing until
    // AddMacrosMenu runs again.
    for (GtkWidget*& item : MacroItems) item = nullptr;
}
