// Runs the simulated node as a child process of a test.
#include "simnode_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Starts the node binary with a record file in a fresh temporary directory, learns its port from
// the first line on its standard output, and later stops and reaps it. The wait functions poll by
// rereading the whole record file, so they see what the node has written out by then. A positive
// pid_ means a child not yet reaped; running() and stop() both clear it and store the exit status.
// The destructor stops the node before it removes the files.
std::string temp_dir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/simnode-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

// Reads the first line the node prints (its port), waiting at most `limit`.
int read_port(int fd, std::chrono::milliseconds limit) {
    std::string line;
    auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now());
        pollfd p{fd, POLLIN, 0};
        // The remaining time is cut to whole milliseconds; adding 1 keeps a last 0.4 ms from
        // becoming a zero timeout and a busy loop.
        int r = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char c;
        // One byte at a time, so nothing after the newline is taken from the pipe.
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the node ended before it printed a port
        // Text that is not a number gives 0, the same as the failure result below.
        if (c == '\n') return atoi(line.c_str());
        line += c;
        if (line.size() > 32) break;
    }
    return 0;
}

} // namespace

simnode_process::simnode_process(const std::string& binary, const std::vector<std::string>& args,
                                 std::chrono::milliseconds start_limit) {
    dir_ = temp_dir();
    if (dir_.empty()) return;
    record_path_ = dir_ + "/record.bin";

    std::vector<std::string> all = {binary, "--port", "0", "--record", record_path_};
    all.insert(all.end(), args.begin(), args.end());
    // Built before the fork because allocating memory is not async-signal-safe in the child. The
    // pointers refer into `all`, which must not change until execv.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the node; the dup2 copy on its standard output
    // lacks the flag and survives.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. The node ends
        // with the test process, even if the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (getppid() != parent) _exit(127);
        dup2(pipe_fds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the write end still open here, a node that exits early would give no end of file and
    // read_port would wait out its limit.
    close(pipe_fds[1]);
    pid_ = pid;
    stdout_fd_ = pipe_fds[0];
    port_ = read_port(stdout_fd_, start_limit);
}

simnode_process::~simnode_process() {
    stop();
    if (stdout_fd_ >= 0) close(stdout_fd_);
    if (!record_path_.empty()) unlink(record_path_.c_str());
    // rmdir needs an empty directory, hence the unlink before it.
    if (!dir_.empty()) rmdir(dir_.c_str());
}

std::string simnode_process::recorded() const {
    std::string out;
    FILE* f = fopen(record_path_.c_str(), "rb");
    // A record file that does not exist yet reads as empty, so the waits simply go on.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

bool simnode_process::wait_recorded(std::string_view needle,
                                    std::chrono::milliseconds limit) const {
    auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
        if (recorded().find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look after the deadline catches bytes written during the last sleep, and gives a
    // zero limit one check.
    return recorded().find(needle) != std::string::npos;
}

bool simnode_process::wait_recorded_size(size_t count, std::chrono::milliseconds limit) const {
    auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
        if (recorded().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return recorded().size() >= count;
}

bool simnode_process::running() {
    if (pid_ <= 0) return false;
    int st = 0;
    // WNOHANG returns 0 while the node runs. Once it has ended, this call reaps it, and pid_ is
    // cleared so that no later signal can hit a reused pid.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = st;
        pid_ = -1;
        return false;
    }
    return r == 0;
}

int simnode_process::stop(std::chrono::milliseconds limit) {
    // A repeated call, or one after running() saw the end, returns the stored status.
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
        if (!running()) return status_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    int st = 0;
    // This wait may block, since SIGKILL cannot be ignored; it also leaves no zombie.
    if (waitpid(pid_, &st, 0) == pid_) status_ = st;
    pid_ = -1;
    return status_;
}
