// Private X server, child processes and bounded commands for the graphical tests.
#include "xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for `pid` to end within `limit`; true with its status when it did.
bool wait_pid(pid_t pid, int& status, std::chrono::milliseconds limit) {
    // WNOHANG keeps each check from blocking, so the limit holds. wait_until checks once before it
    // looks at the clock, so even a zero limit reaps a child that has already ended.
    return wait_until(
        [&] {
            pid_t r = waitpid(pid, &status, WNOHANG);
            // ECHILD means that no such child is left to wait for, which counts as ended; status
            // is then left as it was.
            return r == pid || (r < 0 && errno == ECHILD);
        },
        limit);
}

void end_process(pid_t pid, std::chrono::milliseconds limit) {
    // A failed fork leaves -1 here, and kill with -1 or 0 would signal many processes instead of
    // one.
    if (pid <= 0) return;
    int status;
    kill(pid, SIGTERM);
    if (!wait_pid(pid, status, limit)) {
        kill(pid, SIGKILL);
        wait_pid(pid, status, 5s);
    }
}

// The array points into the strings of v, so v must outlive it; the exec calls stop at the null
// pointer at its end.
std::vector<char*> c_args(const std::vector<std::string>& v) {
    std::vector<char*> a;
    for (const auto& s : v) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    return a;
}

} // namespace

xvfb::xvfb(int screen_width, int screen_height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string screen = std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The child keeps the pipe's write end across exec, so its number can be handed to the
        // server as an argument.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see the end of file
    // when Xvfb dies early.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        // Short polls let the 20 s deadline be tested even while the server writes nothing.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        // Only a whole line counts: "99\n" gives ":99", while an end of file after "9" leaves
        // display_ empty and ok() false.
        if (c == '\n') {
            display_ = ":" + number;
            break;
        }
        number += c;
    }
    close(fds[0]);
}

xvfb::~xvfb() {
    end_process(pid_, 5s);
}

child_process::child_process(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env, const std::string& cwd) {
    std::string out = dir_.file("stdout"), err = dir_.file("stderr");
    auto args = c_args(argv);
    pid_ = fork();
    if (pid_ == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        // putenv keeps the pointer itself; the strings live on in the child's copy of the memory
        // until execv.
        for (const auto& kv : env) putenv(const_cast<char*>(kv.c_str()));
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // execv does not search PATH, and a relative program path is resolved after the chdir
        // above.
        execv(args[0], args.data());
        _exit(127);
    }
}

child_process::~child_process() {
    stop();
}

std::string child_process::out() const {
    return read_file(dir_.file("stdout"));
}
std::string child_process::err() const {
    return read_file(dir_.file("stderr"));
}

bool child_process::wait_out(std::string_view needle, std::chrono::milliseconds limit) const {
    return wait_until([&] { return out().find(needle) != std::string::npos; }, limit);
}

bool child_process::wait_exit(int& status, std::chrono::milliseconds limit) {
    if (reaped_ || pid_ <= 0) return false;
    if (!wait_pid(pid_, status, limit)) return false;
    reaped_ = true;
    return true;
}

bool child_process::running() {
    if (reaped_ || pid_ <= 0) return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    // This reaps the child and drops its status, so a later wait_exit returns false.
    if (r == pid_) reaped_ = true;
    return r == 0;
}

void child_process::stop(std::chrono::milliseconds limit) {
    if (reaped_ || pid_ <= 0) return;
    end_process(pid_, limit);
    reaped_ = true;
}

int run_command(const std::vector<std::string>& argv, const std::string& display,
                std::chrono::milliseconds limit, std::string* output) {
    temp_dir dir;
    std::string out = dir.file("out");
    auto args = c_args(argv);
    std::string display_env = "DISPLAY=" + display;
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(o, 2);
        putenv(const_cast<char*>(display_env.c_str()));
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (!wait_pid(pid, status, limit)) {
        end_process(pid, 1s);
        return -1;
    }
    if (output) *output = read_file(out);
    // A command ended by a signal has no exit code and gives -1, as a failed fork and a timeout
    // do.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
