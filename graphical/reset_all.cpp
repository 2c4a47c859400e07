// Every piece of ZAVDorlink's process-wide state back as it is at start.
#include "reset_all.h"

#include "auto_reconnect.h"
#include "connection.h"
#include "entry.h"
#include "entry_paste.h"
#include "highlights.h"
#include "line_times.h"
#include "macros.h"
#include "menubar.h"
#include "notice_box.h"
#include "panes.h"
#include "send_file.h"
#include "send_queue.h"
#include "settings.h"
#include "title_notice.h"
#include "window.h"

void zav_reset_all() {
    connection_reset();
    send_queue_clear(SendQueue);
    panes_reset();
    menubar_reset();
    settings_reset();
    window_reset();
    history_reset(EntryHistory);
    auto_reconnect_reset();
    entry_paste_reset();
    highlights_reset();
    line_times_reset();
    macros_reset();
    notice_box_reset();
    send_file_reset();
    title_notice_reset();
    window_watch_session();
}
