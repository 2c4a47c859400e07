// A curses screen on a pseudo-terminal of a fixed size whose master side is
// read off by a thread, so that a refresh never blocks, counting what curses
// wrote to the terminal.
#pragma once

#include <curses.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

class pty_screen {
  public:
    pty_screen(int rows, int cols, const char* term = "xterm-256color") {
        setlocale(LC_ALL, "C.UTF-8");
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        drain_ = std::thread([this] {
            char buf[65536];
            for (;;) {
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    written_.fetch_add(static_cast<size_t>(n), std::memory_order_relaxed);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                break; // EIO once every slave descriptor is closed
            }
        });
        out_ = fdopen(dup(slave_), "w");
        in_ = fdopen(dup(slave_), "r");
        if (!out_ || !in_) return;
        unsetenv("LINES");
        unsetenv("COLUMNS");
        screen_ = newterm(term, out_, in_);
        if (screen_) set_term(screen_);
    }

    ~pty_screen() {
        if (screen_) {
            endwin();
            delscreen(screen_);
        }
        if (out_) fclose(out_);
        if (in_) fclose(in_);
        if (slave_ >= 0) close(slave_);
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) close(master_);
    }

    pty_screen(const pty_screen&) = delete;
    pty_screen& operator=(const pty_screen&) = delete;

    bool ok() const { return screen_ != nullptr; }
    // Bytes read off the terminal so far.
    size_t written() const { return written_.load(std::memory_order_relaxed); }

  private:
    int master_ = -1;
    int slave_ = -1;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
    std::atomic<size_t> written_{0};
    std::thread drain_;
};
