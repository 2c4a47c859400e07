// The host dialog: host, port, user name and a masked password.
#include "host_dialog.h"

#include "display_text.h"
#include "session_events.h"
#include "settings.h"
#include "widgets.h"

#include <cstring>

namespace {

enum { ResponseOk = 1, ResponseCancel = 2 };

// A label and below it an entry holding `field` as the toolkit can show it.
GtkWidget* add_field(GtkWidget* box, const char* label, const char* field, int max_chars) {
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new(label), FALSE, FALSE, 0);
    GtkWidget* field_entry = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(field_entry), max_chars);
    char shown[HostSize * 2];
    display_copy(field, shown);
    gtk_entry_set_text(GTK_ENTRY(field_entry), shown);
    // Enter in any field presses OK.
    gtk_entry_set_activates_default(GTK_ENTRY(field_entry), TRUE);
    gtk_box_pack_start(GTK_BOX(box), field_entry, FALSE, FALSE, 0);
    return field_entry;
}

// Takes an entry's text into a field. An unchanged text keeps the field's own
// bytes, so that a value that is not UTF-8 is not rewritten by merely pressing OK.
void take_field(GtkWidget* field_entry, char* field, int size) {
    const gchar* typed = gtk_entry_get_text(GTK_ENTRY(field_entry));
    char shown[HostSize * 2];
    display_copy(field, shown);
    if (std::strcmp(typed, shown) != 0) copy_field(field, size, typed);
}

// A failed save of the host: the settings file has not been changed.
void report_save_failure(GtkWidget* dialog, const char* failure) {
    char shown[SaveFailureSize * 2];
    display_copy(failure, shown);
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_DESTROY_WITH_PARENT,
                                            GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                            "The host is not saved: %s. The settings file is left "
                                            "as it was.",
                                            shown);
    gtk_window_set_title(GTK_WINDOW(box), "Configuration");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

// A save that made the settings file private says so before the dialog closes.
void report_made_private(GtkWidget* dialog, const char* notice) {
    char shown[SaveFailureSize * 2];
    display_copy(notice, shown);
    GtkWidget* box =
        gtk_message_dialog_new(GTK_WINDOW(dialog), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                               GTK_BUTTONS_OK, "The host is saved. %s.", shown);
    gtk_window_set_title(GTK_WINDOW(box), "Configuration");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

} // namespace

void Configure(GtkWidget*, gpointer index_data) {
    int index = GPOINTER_TO_INT(index_data);
    if (index < 0 || index >= HostCount) return;
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Configuration", window ? GTK_WINDOW(window) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "gtk-ok",
        ResponseOk, "gtk-cancel", ResponseCancel, nullptr);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    GtkWidget* host = add_field(box, "Host", Host[index], 100);
    GtkWidget* port = add_field(box, "Port", Port[index], 10);
    GtkWidget* user = add_field(box, "Username", UserName[index], 100);
    GtkWidget* password = add_field(box, "Password", Password[index], 100);
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), ResponseOk);
    gtk_widget_show_all(dialog);

    if (gtk_dialog_run(GTK_DIALOG(dialog)) == ResponseOk) {
        take_field(host, Host[index], HostSize);
        take_field(port, Port[index], PortSize);
        take_field(user, UserName[index], UserNameSize);
        take_field(password, Password[index], PasswordSize);
        char failure[SaveFailureSize];
        if (!SaveHost(index, failure))
            report_save_failure(dialog, failure);
        else if (settings_private_notice()[0])
            report_made_private(dialog, settings_private_notice());
        // Both host lists show the saved host at once.
        session_report_change({session_change::host_saved, {}, false});
    }
    gtk_widget_destroy(dialog);
}
