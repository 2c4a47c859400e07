// What happens to the session, as the connection, the reconnect and the host
// dialog report it. They report each change here and show nothing of it
// themselves; the window watches, and passes each change on to the menu bar,
// the title, the hint and the reconnect.
#pragma once

#include <string_view>

enum class session_change {
    disconnect_asked,  // the user's Disconnect, before it acts
    connect_waiting,   // a connect is under way
    connect_given_up,  // the connect under way ended without a session
    connect_failed,    // text: why ("Connect Failed")
    lookup_failed,     // text: why ("Resolve HostName Failed")
    connected,         // logged in; text: the host
    ended,             // text: the title's format; asked: the user's Disconnect ended it
    node_text,         // text: session text from the node
    reconnect_waiting, // a reconnect try is awaited
    reconnect_over,    // the tries have ended
    host_saved,        // the host dialog saved a host: the lists and the hint name it
};

struct session_report {
    session_change change;
    std::string_view text;
    bool asked;
};

// The watcher's answer: for a failed connect or lookup, whether a reconnect
// try took the failure (no message box then); false for every other change.
using session_watcher = bool (*)(const session_report& report);

// Reports a change to the watcher; false while none is set.
bool session_report_change(const session_report& report);
// Sets the watcher (the window's, at start).
void session_watch(session_watcher watcher);
