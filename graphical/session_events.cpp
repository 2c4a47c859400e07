// What happens to the session, passed on to the one watcher.
#include "session_events.h"

namespace {

session_watcher Watcher;

} // namespace

bool session_report_change(const session_report& report) {
    return Watcher ? Watcher(report) : false;
}

void session_watch(session_watcher watcher) {
    Watcher = watcher;
}
