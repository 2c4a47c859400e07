// Runs the simulated node (tools/simnode) as a child process of a test: starts
// it on a free loopback port, records what its clients send to a temporary
// file, and ends it by its process id when the test is done.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class simnode_process {
  public:
    // Starts `binary` (the tests' build passes its path as SIMNODE_BINARY) with
    // "--port 0 --record FILE" and then `args`, and waits (bounded) for the
    // port it prints. ok() tells whether that worked.
    simnode_process(const std::string& binary, const std::vector<std::string>& args = {},
                    std::chrono::milliseconds start_limit = std::chrono::seconds(10));
    ~simnode_process();
    simnode_process(const simnode_process&) = delete;
    simnode_process& operator=(const simnode_process&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string port_text() const { return std::to_string(port_); }
    pid_t pid() const { return pid_; }

    // The file that receives every byte the node's clients send, in the order
    // they arrive, and its content right now.
    const std::string& record_path() const { return record_path_; }
    std::string recorded() const;
    // Waits until the recorded bytes contain `needle` (bounded); returns whether they did.
    bool wait_recorded(std::string_view needle,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Waits until at least `count` bytes have been recorded (bounded).
    bool wait_recorded_size(size_t count,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Ends the node: SIGTERM, then SIGKILL if it has not ended within `limit`.
    // Returns its exit status (as waitpid gives it), or -1 if it was not running.
    int stop(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Whether the node is still running (reaps it if it has ended).
    bool running();

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int stdout_fd_ = -1; // kept open so that the node never writes into a closed pipe
    int status_ = -1;
    std::string dir_;
    std::string record_path_;
};
