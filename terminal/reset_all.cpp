// Every piece of dorlink's process-wide state back as it is at program start.
#include "reset_all.h"

#include "client.h"
#include "connection.h"
#include "file_prompt.h"
#include "file_send.h"
#include "highlights.h"
#include "input.h"
#include "key_input.h"
#include "log_view.h"
#include "main_loop.h"
#include "panes.h"
#include "ports.h"
#include "program_end.h"
#include "reconnect.h"
#include "redraw.h"
#include "search_mode.h"
#include "session_log.h"
#include "settings.h"
#include "stream_split.h"
#include "windows.h"

// Leaves the work to the modules' own reset functions, called one after another with no result
// checked, so process-wide state added to a module is cleared here only if that module's reset
// covers it.
void dorlink_reset_all() {
    forget_windows();
    connection_reset();
    session_log_reset();
    settings_reset();
    client_reset_state();
    input_reset();
    key_input_reset();
    panes_reset();
    highlights_reset();
    file_send_reset();
    file_prompt_reset();
    ports_reset();
    stream_split_reset();
    reconnect_reset();
    search_reset();
    log_view_reset();
    // Clears only the noted signal: the installed handlers and the function that end_program calls
    // first stay in place.
    program_end_reset();
    // Drops every mark still pending at this point, including any set during the resets above.
    redraw_reset();
    main_loop_reset();
}
