// Runs a program in a tmux pane of its own and reads its screen back.
#include "tmux_screen.h"

#include "utf8.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Drives a private tmux server through its command line: an action on the pane runs as a tmux
// client process through run_capture(), aimed at the socket in the directory that the constructor
// makes. Reading the screen goes through capture(), which parses tmux's dump into rows_ and
// styles_; rows(), row() and text() take a fresh dump, while style_at() only looks into the last
// one. The waits poll these readers every 50 ms until a time limit. The destructor ends the server
// before it removes the directory.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Applies one SGR parameter list ("1;31;40") to a style.
void apply_sgr(cell_style& st, const std::string& params) {
    // An empty list is a reset, as a lone 0 is.
    if (params.empty()) {
        st = cell_style{};
        return;
    }
    size_t i = 0;
    // The bound includes the end so that an empty last parameter counts as 0: "1;" sets bold, then
    // resets. "1;31;40" gives bold, fg 1 and bg 0. Bright colours fold onto the basic ones, so 91
    // also gives fg 1.
    while (i <= params.size()) {
        size_t j = params.find(';', i);
        if (j == std::string::npos) j = params.size();
        int v = atoi(params.substr(i, j - i).c_str());
        if (v == 0)
            st = cell_style{};
        else if (v == 1)
            st.bold = true;
        else if (v == 22)
            st.bold = false;
        else if (v == 7)
            st.reverse = true;
        else if (v == 27)
            st.reverse = false;
        else if (v >= 30 && v <= 37)
            st.fg = v - 30;
        else if (v == 39)
            st.fg = -1;
        else if (v >= 40 && v <= 47)
            st.bg = v - 40;
        else if (v == 49)
            st.bg = -1;
        else if (v >= 90 && v <= 97)
            st.fg = v - 90;
        else if (v >= 100 && v <= 107)
            st.bg = v - 100;
        i = j + 1;
    }
}

// The length of the character at raw[i]: a valid UTF-8 sequence, or one byte.
size_t char_len(const std::string& raw, size_t i) {
    char32_t cp;
    const int n =
        utf8_decode(reinterpret_cast<const unsigned char*>(raw.data()) + i, raw.size() - i, &cp);
    // Never 0, so the loop in capture() moves on even over a malformed byte.
    return n > 0 ? static_cast<size_t>(n) : 1;
}

} // namespace

std::string run_capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

tmux_screen::tmux_screen(const std::string& command, int cols, int rows,
                         const std::vector<std::string>& env) {
    char dir[] = "/tmp/dorlink-tmux-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    socket_ = std::string(dir) + "/sock";
    std::string envs;
    // Entries are joined unquoted, so a value with a space needs quotes of its own.
    for (const auto& e : env) envs += e + " ";
    std::string cmd = "env " + envs + command;
    // remain-on-exit keeps the pane so that the exit status can be read; it is
    // set in the server's configuration so that it holds from the start, also
    // for a program that ends at once.
    const std::string conf = std::string(dir) + "/tmux.conf";
    if (FILE* f = fopen(conf.c_str(), "w")) {
        // tmux runs the command with the user's login shell unless told: bash
        // for everyone, which runs a lone command in the pane's own process
        // (pid() is then the program), where dash would keep itself between.
        fputs("set-option -g remain-on-exit on\nset-option -g status off\n"
              "set-option -g default-shell /bin/bash\n",
              f);
        fclose(f);
    }
    // This command starts the server, so only here does -f count. The quotes keep cmd one argument
    // through the shell that runs tmux.
    tmux("-f " + quote(conf) + " new-session -d -x " + std::to_string(cols) + " -y " +
         std::to_string(rows) + " " + quote(cmd));
    // Set again because a configuration file that could not be opened is passed over above.
    tmux("set-option -g remain-on-exit on");
    tmux("set-option -g status off");
    tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

tmux_screen::~tmux_screen() {
    tmux("kill-server");
    // rmdir takes only an empty directory, so the socket and the configuration go first.
    std::string dir = socket_.substr(0, socket_.rfind('/'));
    unlink(socket_.c_str());
    unlink((dir + "/tmux.conf").c_str());
    rmdir(dir.c_str());
}

std::string tmux_screen::tmux(const std::string& args) {
    // With stderr dropped, a failed command looks like empty output, and the callers below must
    // give that a meaning.
    return run_capture("tmux -S " + quote(socket_) + " " + args + " 2>/dev/null");
}

void tmux_screen::keys(const std::vector<std::string>& keys) {
    for (const auto& k : keys) tmux("send-keys -t 0 " + quote(k));
}

void tmux_screen::key_times(const std::string& key, int n) {
    tmux("send-keys -t 0 -N " + std::to_string(n) + " " + quote(key));
}

void tmux_screen::type(const std::string& text) {
    // -l stops tmux from looking up key names: "Enter" arrives as five letters here, but as one
    // key press through keys().
    tmux("send-keys -t 0 -l " + quote(text));
}

void tmux_screen::paste_file(const std::string& path) {
    tmux("load-buffer -b paste " + quote(path));
    // -d deletes the named buffer once pasted. Without -r, tmux sends each line feed as a carriage
    // return.
    tmux("paste-buffer -d -b paste -t 0");
}

void tmux_screen::resize(int cols, int rows) {
    tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void tmux_screen::pipe_output(const std::string& path) {
    // Quoted twice, because two shells read it: the inner quotes are for the one that runs cat,
    // the outer for the one that runs tmux.
    tmux("pipe-pane -t 0 " + quote("cat >> " + quote(path)));
}

std::string tmux_screen::title() {
    std::string t = tmux("display-message -p -t 0 '#{pane_title}'");
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

bool tmux_screen::bell_rung() {
    // rfind from position 0 tests the first character only: "1\n" is true, "0\n" and empty output
    // are false.
    return tmux("display-message -p -t 0 '#{window_bell_flag}'").rfind('1', 0) == 0;
}

void tmux_screen::capture() {
    // -e adds the colour sequences, and -N keeps trailing blanks, so padding at a row's end has
    // styles too.
    std::string raw = tmux("capture-pane -p -e -N -t 0");
    rows_.clear();
    styles_.clear();
    // Kept across newlines: a colour set on one row holds on the next until a sequence changes it.
    cell_style st;
    std::string row;
    std::vector<cell_style> row_styles;
    for (size_t i = 0; i < raw.size();) {
        unsigned char c = raw[i];
        if (c == '\n') {
            rows_.push_back(row);
            styles_.push_back(row_styles);
            row.clear();
            row_styles.clear();
            i++;
        } else if (c == 0x1B && i + 1 < raw.size() && raw[i + 1] == '[') {
            // Finds the final byte of the sequence. For ESC[1;31m at i = 0, j stops at 6 and the
            // parameters are the 4 characters "1;31". A sequence cut off by the end of the dump is
            // dropped.
            size_t j = i + 2;
            while (j < raw.size() && !(raw[j] >= 0x40 && raw[j] <= 0x7E)) j++;
            if (j < raw.size() && raw[j] == 'm') apply_sgr(st, raw.substr(i + 2, j - i - 2));
            i = j + 1;
        } else if (c == 0x1B) {
            i += 2; // other escapes (charset selection) carry no cell
        } else {
            size_t n = char_len(raw, i);
            row.append(raw, i, n);
            // One style per character, however many bytes it has.
            row_styles.push_back(st);
            i += n;
        }
    }
    if (!row.empty()) {
        rows_.push_back(row);
        styles_.push_back(row_styles);
    }
    // Only the text is trimmed; styles_ keeps its entries, so style_at() still answers for blanks
    // at the end.
    for (auto& r : rows_) {
        while (!r.empty() && r.back() == ' ') r.pop_back();
    }
}

std::vector<std::string> tmux_screen::rows() {
    capture();
    return rows_;
}

std::string tmux_screen::row(int r) {
    capture();
    return r >= 0 && r < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(r)]
                                                        : std::string();
}

std::string tmux_screen::text() {
    capture();
    std::string out;
    for (const auto& r : rows_) out += r + "\n";
    return out;
}

cell_style tmux_screen::style_at(int row, int col) const {
    // Outside the capture the answer is a default style, the same as for an unstyled cell.
    if (row < 0 || row >= static_cast<int>(styles_.size())) return {};
    const auto& r = styles_[row];
    if (col < 0 || col >= static_cast<int>(r.size())) return {};
    return r[col];
}

void tmux_screen::cursor(int& row, int& col) {
    std::string out = tmux("display-message -p -t 0 '#{cursor_y} #{cursor_x}'");
    // Both stay -1 when tmux gives no answer.
    row = col = -1;
    sscanf(out.c_str(), "%d %d", &row, &col);
}

bool tmux_screen::wait_for(const std::string& needle, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (text().find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A last look, for text that came during the final sleep or a limit of zero.
    return text().find(needle) != std::string::npos;
}

bool tmux_screen::wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

bool tmux_screen::wait_exit(std::chrono::milliseconds limit) {
    return wait_until([this] { return !running(); }, limit);
}

void tmux_screen::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    std::string last = text();
    auto stable_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string now = text();
        // Only text is compared, so a change of colour or cursor alone does not restart the quiet
        // period.
        if (now != last) {
            last = now;
            stable_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stable_since >= quiet) {
            return;
        }
    }
}

bool tmux_screen::running() {
    // "1\n" from a dead pane and empty output from a server that is gone both count as not
    // running.
    return tmux("display-message -p -t 0 '#{pane_dead}'") == "0\n";
}

int tmux_screen::exit_status() {
    // Empty output becomes 0, so the value means something only once running() is false.
    return atoi(tmux("display-message -p -t 0 '#{pane_dead_status}'").c_str());
}

int tmux_screen::pid() {
    return atoi(tmux("display-message -p -t 0 '#{pane_pid}'").c_str());
}
