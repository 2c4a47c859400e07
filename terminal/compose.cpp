// Writing a draft in an editor and sending it.
#include "compose.h"

#include "colours.h"
#include "connection.h"
#include "dialog.h"
#include "file_send.h"
#include "panes.h"
#include "redraw.h"
#include "screen.h"
#include "shown_name.h"
#include "text_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Static storage, so the view handed to file_send_start_text still points at valid memory after
// compose_in_editor has returned.
char draft_text[TEXT_FILE_MAX];

bool is_folder(const char* p) {
    struct stat st;
    return p && p[0] && stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

// Tries NAME in each folder of the colon-separated list until one holds something executable. A
// candidate too long for the buffer is skipped, as a cut path could name another file.
bool on_path(const char* name, const char* path) {
    if (!path) return false;
    while (*path) {
        const char* colon = strchr(path, ':');
        const size_t n = colon ? static_cast<size_t>(colon - path) : strlen(path);
        char full[4096];
        if (snprintf(full, sizeof full, "%.*s/%s", static_cast<int>(n), n ? path : ".", name) <
                static_cast<int>(sizeof full) &&
            access(full, X_OK) == 0)
            return true;
        if (!colon) break;
        path = colon + 1;
    }
    return false;
}

// Runs `command` on `file` through the shell, as a shell escape does: the
// screen left, SIGINT and SIGQUIT ignored here while the editor has the
// terminal, then the screen back as it was. Returns whether it ran.
bool run_editor(const char* command, const char* file) {
    // Saves curses' terminal modes before endwin gives them up; reset_prog_mode brings them back
    // once the editor is done.
    def_prog_mode();
    endwin();
    const pid_t child = fork();
    if (child == 0) {
        // An ignored signal stays ignored across exec, so both go back to their defaults for the
        // editor's sake.
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        char script[4200];
        // The command is shell text, so it may carry arguments, while the file travels as $1 and
        // is never parsed: "vi -n" becomes vi -n "$1".
        snprintf(script, sizeof script, "%s \"$1\"", command);
        execl("/bin/sh", "sh", "-c", script, "sh", file, static_cast<char*>(nullptr));
        // 127 is also the shell's status for a command it cannot find, so the parent sees both
        // failures alike. _exit leaves the parent's unflushed stdio output and exit handlers
        // alone.
        _exit(127);
    }
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    // Ctrl+C at the terminal reaches the whole foreground process group, dorlink included.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    int status = 0;
    // When fork fails there is nothing to wait for, but the signals and the screen are still put
    // back below.
    bool ran = child > 0;
    while (ran && waitpid(child, &status, 0) < 0)
        if (errno != EINTR) ran = false;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    reset_prog_mode();
    refresh();
    // The terminal may have changed size while the editor had it.
    redraw_mark(REDRAW_LAYOUT);
    screen_draw_marked();
    // Another non-zero status still counts as having run, so the draft is read.
    return ran && WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

struct ask_run {
    char question[64];
    bool yes;
};

// Only y or Y gives true; n, N and Esc (27) give false. "Send 1 line? (y/n)" has 18 characters, so
// the dialog is 26 wide and the cursor rests at column 21, just after the text.
bool ask_yes_no(int lines) {
    static ask_run run;
    snprintf(run.question, sizeof run.question, "Send %d line%s? (y/n)", lines,
             lines == 1 ? "" : "s");
    // run is static and would otherwise still hold the previous answer.
    run.yes = false;
    const auto draw = [](WINDOW* win, const void* state) {
        werase(win);
        put_text(win, 2, 3, static_cast<const ask_run*>(state)->question);
        draw_box(win);
        wmove(win, 2, 3 + static_cast<int>(strlen(static_cast<const ask_run*>(state)->question)));
    };
    const auto take_key = [](void* state, int key) {
        auto& r = *static_cast<ask_run*>(state);
        if (key == 'y' || key == 'Y') r.yes = true;
        return key == 'y' || key == 'Y' || key == 'n' || key == 'N' || key == 27;
    };
    run_dialog({5, static_cast<int>(strlen(run.question)) + 8, draw, take_key, &run});
    return run.yes;
}

// The folder part of the path can come from the environment, so it goes through shown_name before
// it reaches the output pane.
void keep_draft(const char* path, const char* why) {
    char shown[1024];
    shown_name(path, shown, sizeof shown);
    char line[1200];
    snprintf(line, sizeof line, "%s: draft kept in %s\n", why, shown);
    out_notice(line, pair_attr(PAIR_YELLOW));
}

} // namespace

// Whether $VISUAL or $EDITOR can be run is not checked here; a wrong one shows up as status 127 in
// run_editor.
const char* editor_command(const char* visual, const char* editor, const char* path) {
    if (visual && visual[0]) return visual;
    if (editor && editor[0]) return editor;
    return on_path("editor", path) ? "editor" : "vi";
}

const char* draft_folder(const char* runtime_dir, const char* tmpdir) {
    if (is_folder(runtime_dir)) return runtime_dir;
    if (is_folder(tmpdir)) return tmpdir;
    return "/tmp";
}

// mkstemp writes the chosen name over the X's in `path`, so a path that was cut short is refused
// first.
bool make_draft(const char* folder, char* path, size_t size) {
    if (snprintf(path, size, "%s/dorlink-draft-XXXXXX", folder) >= static_cast<int>(size))
        return false;
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    close(fd);
    return true;
}

void compose_in_editor() {
    char path[4096];
    if (!make_draft(draft_folder(getenv("XDG_RUNTIME_DIR"), getenv("TMPDIR")), path, sizeof path)) {
        char line[256];
        snprintf(line, sizeof line, "No draft file could be made: %s.\n", strerror(errno));
        out_notice(line, pair_attr(PAIR_RED));
        return;
    }
    const char* command = editor_command(getenv("VISUAL"), getenv("EDITOR"), getenv("PATH"));
    if (!run_editor(command, path)) {
        char line[600];
        snprintf(line, sizeof line, "The editor (%.500s) did not run.\n", command);
        out_notice(line, pair_attr(PAIR_RED));
        unlink(path);
        return;
    }
    size_t len = 0;
    char reason[256];
    // Read by path after the editor has ended, so an editor that saves by replacing the file works
    // too.
    if (!text_file_read(path, draft_text, len, reason)) {
        char why[300];
        snprintf(why, sizeof why, "Not sent (%s)", reason);
        keep_draft(path, why);
        return;
    }
    const int lines = text_line_count({draft_text, len});
    if (lines == 0) {
        out_notice("Nothing to send.\n", pair_attr(PAIR_YELLOW));
        unlink(path);
        return;
    }
    if (!connected) {
        keep_draft(path, "Not connected");
        return;
    }
    // A no or Esc deletes the draft for good, unlike the cases that go through keep_draft.
    if (!ask_yes_no(lines)) {
        out_notice("Draft not sent.\n", pair_attr(PAIR_YELLOW));
        unlink(path);
        return;
    }
    if (file_send_start_text({draft_text, len}, "draft"))
        unlink(path);
    else
        keep_draft(path, "Not sent");
}
