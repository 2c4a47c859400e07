// The real dorlink sending text files into a node that never reads: the
// socket buffers soon hold all they can, the send queue fills to half, and
// the send waits with its progress in the status line. Esc then stops it
// after whole lines, and the node's going away stops it too.
#include "loopback.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int LINES_PER_FILE = 20000;
// Files of just under 1 MiB, sent one after the other until one waits: the
// socket buffers of loopback take a few MB before the node's stall shows.
constexpr int MAX_FILES = 16;

std::string file_line(int file, int n) {
    std::string line = "f" + std::to_string(file) + " line " + std::to_string(n) + " ";
    line.resize(49, static_cast<char>('a' + n % 26));
    return line;
}

class SendStop : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        ASSERT_FALSE(node.port.empty());
        accepter = std::thread([this] { node.accept_peer(20000); });
        const std::string ini = "[Session 1]\n\n[Host1]\nHost=127.0.0.1\nPort=" + node.port +
                                "\nUserName=q8sim\nPassword=secret\nPath=Stalled\n";
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini", ini));
        screen = std::make_unique<tmux_screen>(std::string(DORLINK_BINARY) + " -c 0", 100, 24,
                                               std::vector<std::string>{"HOME=" + home});
        ASSERT_TRUE(screen->wait_for("Connected to Stalled")) << screen->text();
        accepter.join();
        ASSERT_GE(node.peer, 0);
    }
    void TearDown() override {
        if (accepter.joinable()) accepter.join();
        screen.reset();
    }
    // Sends bulk1.txt, bulk2.txt, ... until one is still being sent once
    // its lines stop moving into the queue; its number, or 0. `files` gets
    // each file's text with CR line ends, as the node should get it.
    int send_until_one_waits(std::vector<std::string>& files) {
        tmux_screen& s = *screen;
        for (int k = static_cast<int>(files.size()) + 1; k <= MAX_FILES; k++) {
            std::string text, sent;
            for (int i = 0; i < LINES_PER_FILE; i++) {
                text += file_line(k, i) + "\n";
                sent += file_line(k, i) + "\r";
            }
            files.push_back(sent);
            const std::string name = "bulk" + std::to_string(k) + ".txt";
            if (!write_file(home + "/" + name, text)) return 0;
            s.keys({"C-a", "u"});
            if (!s.wait_for("Send file:")) return 0;
            s.type(home + "/" + name);
            s.keys({"Enter"});
            const std::string done = "Sent " + name + ": ";
            const std::string going = "Sending " + name + ": ";
            if (!s.wait_until(
                    [&] {
                        const std::string t = s.text();
                        return t.find(done) != std::string::npos ||
                               s.rows()[0].find(going) != std::string::npos;
                    },
                    60s))
                return 0;
            if (s.text().find(done) != std::string::npos) continue;
            // Its progress shows; a send that still moves ends within 2 s.
            if (!s.wait_for(done, 2s)) return k;
        }
        return 0;
    }
    // Reads what the node was sent, until it holds `size` bytes or nothing
    // more comes for 5 s.
    std::string read_node(size_t size) {
        std::string got;
        char buf[65536];
        while (got.size() < size) {
            pollfd p{node.peer, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) break;
            const ssize_t n = read(node.peer, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    temp_dir home_dir{"dorlink-send-stop"};
    std::string home;
    loopback::stalled_node node;
    std::thread accepter;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

TEST_F(SendStop, EscStopsAWaitingSendAfterWholeLinesAndTheProgressShowsTheLinesHanded) {
    tmux_screen& s = *screen;
    std::vector<std::string> files;
    int k = 0;
    std::smatch m;
    std::string shown;
    // A send that was still moving may end before Esc comes: then the next.
    while (true) {
        k = send_until_one_waits(files);
        ASSERT_GT(k, 0) << "no send waited\n" << s.text();
        const std::string name = "bulk" + std::to_string(k) + ".txt";
        const std::regex progress("Sending " + name + ": ([0-9]+) of 20000 lines");
        const std::string status = s.rows()[0];
        EXPECT_TRUE(std::regex_search(status, m, progress)) << status;
        s.keys({"Escape"});
        const std::regex stopped("Sending " + name + " stopped: ([0-9]+) of 20000 lines sent\\.");
        const std::string done = "Sent " + name + ": ";
        ASSERT_TRUE(s.wait_until([&] {
            shown = s.text();
            return std::regex_search(shown, m, stopped) || shown.find(done) != std::string::npos;
        })) << s.text();
        if (std::regex_search(shown, m, stopped)) break;
    }
    const int handed = std::stoi(m[1].str());
    EXPECT_GT(handed, 0);
    EXPECT_LT(handed, LINES_PER_FILE);
    ASSERT_TRUE(s.wait_until([&] { return s.rows()[0].find("Sending ") == std::string::npos; }))
        << s.rows()[0];
    // A line typed after the stop follows the last line handed, so the node
    // gets every earlier file whole, then exactly `handed` lines of this one.
    s.type("END");
    s.keys({"Enter"});
    std::string expected;
    for (int i = 0; i < k - 1; i++) expected += files[static_cast<size_t>(i)];
    expected += files.back().substr(0, static_cast<size_t>(handed) * 50) + "END\r";
    const std::string got = read_node(std::string::npos);
    const size_t start = got.find("f1 line 0 ");
    ASSERT_NE(start, std::string::npos) << got.substr(0, 200);
    const std::string from_file = got.substr(start);
    ASSERT_EQ(from_file.size(), expected.size());
    EXPECT_TRUE(from_file == expected);
    EXPECT_EQ(s.text().find("Send queue full"), std::string::npos);
}

TEST_F(SendStop, TheNodeGoingAwayStopsAWaitingSend) {
    tmux_screen& s = *screen;
    std::vector<std::string> files;
    const int k = send_until_one_waits(files);
    ASSERT_GT(k, 0) << "no send waited\n" << s.text();
    const std::string name = "bulk" + std::to_string(k) + ".txt";
    close(node.peer);
    node.peer = -1;
    const std::regex stopped("Sending " + name +
                             " stopped: not connected \\(([0-9]+) of 20000 lines sent\\)\\.");
    ASSERT_TRUE(s.wait_until([&] {
        const std::string t = s.text();
        return std::regex_search(t, stopped);
    })) << s.text();
    ASSERT_TRUE(s.wait_until([&] { return s.rows()[0].find("Sending ") == std::string::npos; }))
        << s.rows()[0];
    // A new send is refused for want of a connection, not for the old one.
    s.keys({"C-a", "u"});
    ASSERT_TRUE(s.wait_for("Send file:"));
    s.type(home + "/bulk1.txt");
    s.keys({"Enter"});
    EXPECT_TRUE(s.wait_for("Not connected: bulk1.txt not sent.")) << s.text();
}
