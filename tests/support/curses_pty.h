// A curses screen on a pseudo-terminal of a fixed size, for tests that check
// what curses holds in its windows cell by cell, without tmux, and for
// benchmarks that count what curses writes to the terminal.
#pragma once

#include <curses.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

class curses_pty {
  public:
    // Creates the screen; ok() tells whether it worked.
    curses_pty(int rows, int cols, const char* term = "xterm-256color") {
        setlocale(LC_ALL, "C.UTF-8");
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        // Whatever curses writes must be read off the master, or a refresh
        // blocks once the pseudo-terminal's buffer is full.
        drain_ = std::thread([this, fd = master_] {
            char buf[65536];
            for (;;) {
                ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    written_.fetch_add(static_cast<size_t>(n), std::memory_order_relaxed);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                break;
            }
        });
        out_ = fdopen(dup(slave_), "w");
        in_ = fdopen(dup(slave_), "r");
        if (!out_ || !in_) return;
        unsetenv("LINES");
        unsetenv("COLUMNS");
        screen_ = newterm(term, out_, in_);
        if (!screen_) return;
        set_term(screen_);
    }

    ~curses_pty() {
        if (screen_) {
            endwin();
            delscreen(screen_);
        }
        if (out_) fclose(out_);
        if (in_) fclose(in_);
        if (slave_ >= 0) close(slave_);
        // With every slave descriptor closed the master reads EIO and the drain ends.
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) close(master_);
    }

    curses_pty(const curses_pty&) = delete;
    curses_pty& operator=(const curses_pty&) = delete;

    bool ok() const { return screen_ != nullptr; }
    // Bytes curses has written to the terminal so far.
    size_t written() const { return written_.load(std::memory_order_relaxed); }

    // Gives the pseudo-terminal a new size, as a terminal window does when it
    // is resized, and lets curses take it up as its resize key handling does.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
        resizeterm(rows, cols);
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
    std::atomic<size_t> written_{0};
    std::thread drain_;
};

// A cell of a window: its character, attributes and colour pair (the cursor
// is left where it was). Read as a wide character, since the narrow reading
// folds the high bits of a character such as U+2500 into its attributes.
struct cell {
    wchar_t ch = 0;
    attr_t attrs = 0;
    short pair = 0;
};

inline cell cell_at(WINDOW* win, int y, int x) {
    int cy, cx;
    getyx(win, cy, cx);
    cell c;
    cchar_t cc{};
    wchar_t wch[CCHARW_MAX + 1] = {};
    if (mvwin_wch(win, y, x, &cc) != ERR && getcchar(&cc, wch, &c.attrs, &c.pair, nullptr) != ERR)
        c.ch = wch[0];
    wmove(win, cy, cx);
    return c;
}

inline wchar_t cell_char(WINDOW* win, int y, int x) {
    return cell_at(win, y, x).ch;
}
inline short cell_pair(WINDOW* win, int y, int x) {
    return cell_at(win, y, x).pair;
}
inline bool cell_bold(WINDOW* win, int y, int x) {
    return (cell_at(win, y, x).attrs & A_BOLD) != 0;
}
inline bool cell_reversed(WINDOW* win, int y, int x) {
    return (cell_at(win, y, x).attrs & A_REVERSE) != 0;
}

// Where the last refresh put the terminal cursor; false when that refresh left
// it wherever the output happened to end (a window with leaveok set).
inline bool placed_cursor(int& y, int& x) {
    getyx(newscr, y, x);
    return !is_leaveok(newscr);
}

// A row of a window as UTF-8 text, trailing blanks removed.
inline std::string row_text(WINDOW* win, int y) {
    std::string s;
    const int cols = getmaxx(win);
    for (int x = 0; x < cols; x++) {
        wchar_t c = cell_char(win, y, x);
        if (c == 0) c = L' ';
        char mb[8];
        int n = wctomb(mb, c);
        if (n > 0) s.append(mb, static_cast<size_t>(n));
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
