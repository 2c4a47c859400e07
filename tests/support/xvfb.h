// Test helpers for ZAVDorlink under a private X server: the server itself, a
// child process with captured output, and commands (xdotool, ImageMagick's
// import) run with a bounded wait. The temporary directory and the file
// helpers are those of tests/support.
#pragma once

#include "temp_dir.h"
#include "test_files.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

// An Xvfb of its own on a display number that the server picks (-displayfd),
// so that parallel tests never collide; ended by its process id.
class xvfb {
  public:
    explicit xvfb(int screen_width = 1024, int screen_height = 768);
    ~xvfb();
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; } // ":N"

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program started with the environment variables `env` ("NAME=value") added
// and its standard output and error going to files; ended by its id.
class child_process {
  public:
    child_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& cwd = "");
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;
    bool wait_out(std::string_view needle, std::chrono::milliseconds limit = 10s) const;
    // Waits (bounded) for the program to end; returns whether it did, with its status.
    bool wait_exit(int& status, std::chrono::milliseconds limit = 10s);
    bool running();
    // SIGTERM, then SIGKILL after `limit`.
    void stop(std::chrono::milliseconds limit = 5s);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    temp_dir dir_;
};

// Runs a command to its end (bounded), with DISPLAY set to `display`. Returns
// its exit status, or -1 when it did not end within the limit.
int run_command(const std::vector<std::string>& argv, const std::string& display,
                std::chrono::milliseconds limit = 20s, std::string* output = nullptr);

// Waits until `ready()` holds, checking every 20 ms for at most `limit`.
template <class F>
bool wait_until(F ready, std::chrono::milliseconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        struct timespec ts {
            0, 20'000'000
        };
        nanosleep(&ts, nullptr);
    }
}
