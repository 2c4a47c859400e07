// The reconnect try itself: when the schedule says a try is due, dorlink
// connects to the session's host again; the user's Disconnect or connect
// gives a waiting try up.
#include "auto_reconnect.h"

#include "client.h"
#include "colours.h"
#include "connection.h"
#include "panes.h"
#include "reconnect.h"

#include <cstdio>

namespace {

void notice(const char* text) {
    out_notice(text, pair_attr(PAIR_YELLOW));
}

// The host as the user knows it: its name, or HOST:PORT when it has none.
void say_trying(const host_entry& h, int32_t tries) {
    char label[128];
    format_host_label(label, sizeof label, h);
    char line[192];
    snprintf(line, sizeof line, "Reconnecting to %s (try %d)\n", label, tries);
    notice(line);
}

} // namespace

void reconnect_run() {
    if (!reconnect_try_due()) return;
    // The host editor keeps current_host on the session's entry while entries
    // before it are removed, and makes it -1 when that entry itself goes.
    const int32_t host = current_host;
    if (host < 0 || host >= num_hosts) {
        reconnect_stop(reconnect);
        notice("Reconnect cancelled: the host is gone.\n");
        return;
    }
    say_trying(hosts[host], reconnect.tries);
    do_connect(host);
}

void reconnect_user_stop() {
    const bool was_trying = reconnect_trying();
    if (reconnect_stop_tries()) {
        if (was_trying) (void)connect_cancel();
        notice("Reconnect cancelled.\n");
    }
}
