// Reading the command line with the toolkit's option parser, so that its
// options (--display and the others) are known and listed in the usage.
#include "command_line.h"

#include "connection.h"

#include <cstdio>
#include <gtk/gtk.h>

int take_command_line(int& argc, char**& argv) {
    gboolean version = FALSE, help = FALSE;
    GOptionEntry entries[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Print the version and exit", nullptr},
        {"help", 'h', 0, G_OPTION_ARG_NONE, &help, "Show this help and exit", nullptr},
        {}};
    GOptionContext* context = g_option_context_new(nullptr);
    g_option_context_set_summary(context,
                                 "A client for the TCP terminal port of a packet-radio node.");
    // Our own --help, so that it lists the toolkit's options as well.
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_add_main_entries(context, entries, nullptr);
    // The toolkit's group, told not to open the display: --version and
    // --help answer without one.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    int status = -1;
    if (!parsed || argc > 1) {
        gchar* usage = g_option_context_get_help(context, FALSE, nullptr);
        if (!parsed)
            std::fprintf(stderr, "ZAVDorlink: %s\n", error->message);
        else
            std::fprintf(stderr, "ZAVDorlink: unexpected argument %s\n", argv[1]);
        std::fputs(usage, stderr);
        g_free(usage);
        status = 2;
    } else if (help) {
        gchar* usage = g_option_context_get_help(context, FALSE, nullptr);
        std::fputs(usage, stdout);
        g_free(usage);
        status = 0;
    } else if (version) {
        std::printf("ZAVDorlink %s\n", VersionString);
        status = 0;
    }
    if (error) g_error_free(error);
    g_option_context_free(context);
    std::fflush(stdout);
    return status;
}
