// The file name prompt of Ctrl+A U.
#include "file_prompt.h"

#include "file_send.h"
#include "keys.h"
#include "redraw.h"
#include "shown_name.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr char PROMPT[] = "Send file: ";

struct prompt_state {
    bool open;
    char name[FILE_PROMPT_BYTES];
    size_t len;
    int matches; // of the last Tab, shown after the name; -1 none
};
prompt_state state{false, "", 0, -1};

// "~/" at the start stands for the home folder.
void expand_home(const char* name, char* out, size_t size) {
    const char* home = getenv("HOME");
    if (name[0] == '~' && (name[1] == '/' || name[1] == '\0') && home && home[0])
        snprintf(out, size, "%s%s", home, name + 1);
    else
        snprintf(out, size, "%s", name);
}

void close_prompt() {
    state.open = false;
    state.len = 0;
    state.name[0] = '\0';
    state.matches = -1;
    redraw_mark(REDRAW_INPUT);
}

} // namespace

void file_prompt_open() {
    close_prompt();
    state.open = true;
}

bool file_prompt_open_now() {
    return state.open;
}

std::string_view file_prompt_text() {
    return {state.name, state.len};
}

int complete_file_name(char* name, size_t size) {
    char path[FILE_PROMPT_BYTES + 512];
    expand_home(name, path, sizeof path);
    char* slash = strrchr(path, '/');
    const char* prefix = slash ? slash + 1 : path;
    char folder[sizeof path];
    if (slash)
        snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path + 1), path);
    else
        snprintf(folder, sizeof folder, ".");
    DIR* d = opendir(folder);
    if (!d) return 0;
    const size_t prefix_len = strlen(prefix);
    char common[256] = "";
    size_t common_len = 0;
    int matches = 0;
    bool is_folder = false;
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // Hidden names only when asked for with a dot.
        if (e->d_name[0] == '.' && (prefix_len == 0 || prefix[0] != '.')) continue;
        if (strncmp(e->d_name, prefix, prefix_len) != 0) continue;
        if (matches++ == 0) {
            snprintf(common, sizeof common, "%s", e->d_name);
            common_len = strlen(common);
            char full[sizeof folder + 256];
            snprintf(full, sizeof full, "%s%s", slash ? folder : "", e->d_name);
            struct stat st;
            is_folder = stat(full, &st) == 0 && S_ISDIR(st.st_mode);
        } else {
            size_t i = 0;
            while (i < common_len && common[i] == e->d_name[i]) i++;
            common_len = i;
        }
    }
    closedir(d);
    if (matches == 0) return 0;
    // What the matches share beyond what was typed goes after the name.
    const size_t name_len = strlen(name);
    const size_t add = common_len > prefix_len ? common_len - prefix_len : 0;
    const bool slash_after = matches == 1 && is_folder;
    if (name_len + add + (slash_after ? 1 : 0) < size) {
        memcpy(name + name_len, common + prefix_len, add);
        size_t n = name_len + add;
        if (slash_after) name[n++] = '/';
        name[n] = '\0';
    }
    return matches;
}

bool file_prompt_take_key(int key) {
    if (!state.open) return false;
    redraw_mark(REDRAW_INPUT);
    switch (key) {
    case KEY_ESC: close_prompt(); return true;
    case KEY_LF:
    case KEY_CR:
    case KEY_ENTER: {
        char path[FILE_PROMPT_BYTES + 512];
        expand_home(state.name, path, sizeof path);
        const bool named = state.len > 0;
        close_prompt();
        if (named) (void)file_send_start(path);
        return true;
    }
    case KEY_TAB:
        state.matches = complete_file_name(state.name, sizeof state.name);
        state.len = strlen(state.name);
        return true;
    case KEY_BS:
    case KEY_DEL:
    case KEY_BACKSPACE:
        while (state.len > 0 &&
               (static_cast<unsigned char>(state.name[state.len - 1]) & 0xC0) == 0x80)
            state.len--;
        if (state.len > 0) state.len--;
        state.name[state.len] = '\0';
        state.matches = -1;
        return true;
    default: break;
    }
    if (((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) &&
        state.len + 1 < sizeof state.name) {
        state.name[state.len++] = static_cast<char>(key);
        state.name[state.len] = '\0';
        state.matches = -1;
    }
    // Every other key waits for the prompt to close.
    return true;
}

bool file_prompt_draw_input(WINDOW* win) {
    if (!state.open) return false;
    if (!win) return true;
    werase(win);
    mvwaddstr(win, 0, 0, PROMPT);
    char shown[FILE_PROMPT_BYTES * 2];
    shown_name({state.name, state.len}, shown, sizeof shown);
    waddstr(win, shown);
    int y, x;
    getyx(win, y, x);
    if (state.matches > 1) {
        char note[48];
        snprintf(note, sizeof note, "  (%d names: type more)", state.matches);
        waddstr(win, note);
    } else if (state.matches == 0) {
        waddstr(win, "  (no such name)");
    }
    wmove(win, y, x);
    wrefresh(win);
    return true;
}

void file_prompt_reset() {
    state = prompt_state{false, "", 0, -1};
}
