// The simulated node over the wire: the monitor feed that the trace options
// command selects, the replay and flood modes, the fault options, and the
// command line.
#include "feed.h"
#include "frames.h"
#include "node_client.h"
#include "simnode_process.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

// Eight backslashes in the source are four in the string; they begin each trace options command.
const std::string bs = "\\\\\\\\";
// Three lines, each ended by a carriage return. The first two match the account that fast() gives
// the node.
const std::string login_line = "q8sim\rsecret\rZAVDorlink\r";

// A node that makes frames quickly and repeatably, without a port list in
// the way of the frame parser.
std::vector<std::string> fast(std::vector<std::string> more = {}) {
    // The short interval brings many frames within a test's wait, and the fixed seed makes them
    // the same on each run. Options in `more` come after these.
    std::vector<std::string> args = {"--account", "q8sim:secret", "--interval", "4", "--seed",
                                     "9",         "--no-portlist"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Counts complete frames only; one whose 0xFE has not arrived yet is left out. The whole text is
// split again on each call.
bool has_frames(const std::string& r, size_t n) {
    return split_frames(r).size() >= n;
}

TEST(NodeMonitor, FeedFollowsTheTraceOptionsCommandInBothForms) {
    // What a command should bring about. Bit p-1 of `mask` stands for port p, and the flags say
    // which kinds of frame must turn up and whether each frame has a colour code.
    struct Case {
        const char* name;
        std::string command;
        uint32_t mask;
        bool tx, supervisory, nodes, colour, ui_only;
    };
    // After the hexadecimal mask, the first four figures line up with tx, supervisory, nodes and
    // colour, and the fifth with ui_only. The running form has five figures and the connect-time
    // form seven.
    const Case cases[] = {
        {"client defaults, connect-time form", bs + "ffff 1 1 0 1 1 0 1", 0xffff, true, true, false,
         true, true},
        {"everything on ports 2 and 3", bs + "6 1 1 1 1 0", 6, true, true, true, true, false},
        {"bare, port 1, connect-time form", bs + "1 0 0 0 0 0 0 1", 1, false, false, false, false,
         false},
        {"supervisory without tx, port 3", bs + "4 0 1 0 0 0", 4, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simnode_process node(SIMNODE_BINARY, fast());
        ASSERT_TRUE(node.ok());
        node_client cl(node.port());
        cl.send(login_line + c.command + "\r");
        // With 150 frames to look through, each kind that is switched on should turn up at least
        // once, which the counts below depend on.
        ASSERT_TRUE(cl.read_until([](const std::string& r) { return has_frames(r, 150); }));
        int tx = 0, sup = 0, nodes = 0;
        for (const monitor_frame& f : split_frames(cl.received())) {
            // The shift is done before the `&`. Mask 6 is binary 110: for port 2, 6 >> 1 is 3 and
            // its low bit is 1, while for port 1 the low bit of 6 is 0.
            EXPECT_TRUE(c.mask >> (f.port - 1) & 1) << f.header;
            EXPECT_EQ(f.colour >= 0, c.colour) << f.header;
            if (c.ui_only) {
                EXPECT_TRUE(f.ui) << f.header;
            }
            tx += f.tx;
            sup += f.supervisory;
            nodes += f.nodes;
        }
        EXPECT_EQ(tx > 0, c.tx);
        // UI frames alone leave no room for supervisory ones, so the first case expects none
        // although its supervisory figure is 1.
        EXPECT_EQ(sup > 0, c.supervisory && !c.ui_only);
        EXPECT_EQ(nodes > 0, c.nodes);
    }
}

TEST(NodeMonitor, TraceOptionsBeforeAnyLoginStartTheFeed) {
    simnode_process node(SIMNODE_BINARY, fast());
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    // No login line goes first. Mask 2 has only bit 1 set, which is port 2.
    cl.send(bs + "2 0 0 0 0 1 0 1\r");
    ASSERT_TRUE(cl.read_until([](const std::string& r) { return has_frames(r, 5); }));
    for (const monitor_frame& f : split_frames(cl.received())) EXPECT_EQ(f.port, 2);
}

TEST(NodeMonitor, ALaterRunningFormChangesTheFeed) {
    simnode_process node(SIMNODE_BINARY, fast());
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line + bs + "1 0 0 0 0 0 0 1\r");
    // Waiting for a few frames of the first setting gives the port 1 check below something to look
    // at.
    ASSERT_TRUE(cl.read_until([](const std::string& r) { return has_frames(r, 5); }));
    // Every frame made after the echo is made with the new settings.
    cl.send(bs + "4 1 0 0 1 0\rmarker\r");
    ASSERT_TRUE(cl.read_until_contains("Echo: marker\r"));
    // The echo divides the stream: frames before it belong to the first command, frames after it
    // to the second.
    size_t mark = cl.received().find("Echo: marker\r");
    // Only the text from the mark on is counted, so that frames of the old setting can't satisfy
    // the wait.
    ASSERT_TRUE(
        cl.read_until([mark](const std::string& r) { return has_frames(r.substr(mark), 10); }));
    for (const monitor_frame& f : split_frames(cl.received().substr(0, mark))) EXPECT_EQ(f.port, 1);
    for (const monitor_frame& f : split_frames(cl.received().substr(mark))) {
        EXPECT_EQ(f.port, 3);
        EXPECT_GE(f.colour, 0);
    }
}

TEST(NodeMonitor, NoFeedForAMalformedCommandOrAMaskWithoutPorts) {
    // The first command has four figures, which fits neither form. Mask 8 selects port 4, beyond
    // the default list that ends at port 3, and mask 0 selects no port.
    for (const std::string& command :
         {bs + "ffff 1 1 0 1", bs + "8 1 1 1 1 0", bs + "0 1 1 1 1 0"}) {
        SCOPED_TRACE(command);
        simnode_process node(SIMNODE_BINARY, fast());
        ASSERT_TRUE(node.ok());
        node_client cl(node.port());
        cl.send(login_line + command + "\rmarker\r");
        // The echo proves that the node has already taken the command line before it, so the quiet
        // time below starts after the command was handled.
        ASSERT_TRUE(cl.read_until_contains("Echo: marker\r"));
        cl.read_for(150ms); // dozens of frame times
        // 0xFF opens a port list too, so this check needs the --no-portlist that fast() passes.
        EXPECT_EQ(cl.received().find('\xFF'), std::string::npos);
    }
}

TEST(NodeMonitor, SameSeedSameFeed) {
    // Each call starts a process of its own, so the frames are made from the seed afresh and not
    // continued from an earlier feed.
    auto feed = [] {
        simnode_process node(SIMNODE_BINARY, fast());
        node_client cl(node.port());
        cl.send(bs + "7 1 1 1 1 0\r");
        cl.read_until([](const std::string& r) { return has_frames(r, 20); });
        std::vector<monitor_frame> frames = split_frames(cl.received());
        // A read can bring more than the 20 frames waited for, and how many depends on timing.
        // Cutting both runs to 20 makes them comparable.
        frames.resize(20);
        std::string s;
        for (const monitor_frame& f : frames) s += f.content;
        return s;
    };
    EXPECT_EQ(feed(), feed());
}

std::string temp_file(const std::string& content) {
    // mkstemp() writes the chosen name over the X's, so this must be an array that can be changed.
    // The caller removes the file; an empty result means failure.
    char path[] = "/tmp/simnode-replay-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return "";
    }
    close(fd);
    return path;
}

TEST(NodeReplay, SendsTheFileExactlyInBlocksAndClosesAtTheEnd) {
    std::string log;
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, among them
    // 0, 0xFF and 0xFE. The replay must pass them all through unchanged.
    for (int i = 0; i < 3000; i++) log += static_cast<char>(i * 7 % 256);
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the "10" of the time would become part of \xFF.
    log += "\xFF"
           "10:00:01R Q8SIM>APRS Port=1 <UI C>\r\xFE";
    std::string path = temp_file(log);
    ASSERT_FALSE(path.empty());
    // The log is 3000 + 37 bytes, so it goes out as three blocks of 1000 and a last one of 37.
    simnode_process node(SIMNODE_BINARY,
                         {"--replay", path, "--block", "1000", "--pace", "200", "--close-at-end"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    // Each block arrives on its own: the pause between them is far longer
    // than a loopback send takes.
    std::string first = cl.read_block(65536);
    EXPECT_EQ(first, log.substr(0, 1000));
    ASSERT_TRUE(cl.read_until_closed());
    EXPECT_EQ(cl.received(), log);
    unlink(path.c_str());
}

TEST(NodeReplay, StaysOpenWithoutCloseAtEndAndRecordsInput) {
    std::string path = temp_file("recorded session\r");
    simnode_process node(SIMNODE_BINARY, {"--replay", path, "--pace", "0"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line);
    ASSERT_TRUE(cl.read_until_contains("recorded session\r"));
    // The login lines get no answer in a replay, so the record is the only sign that the node read
    // them.
    EXPECT_TRUE(node.wait_recorded(login_line));
    cl.read_for(100ms);
    EXPECT_FALSE(cl.closed());
    EXPECT_EQ(cl.received(), "recorded session\r") << "nothing but the file";
    unlink(path.c_str());
}

TEST(NodeFlood, SendsExactlyTheGeneratedBytes) {
    simnode_process node(SIMNODE_BINARY, {"--flood", "0.5", "--seed", "11", "--close-at-end"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    ASSERT_TRUE(cl.read_until_closed(30s));
    // Half a megabyte, counted as 1048576 / 2.
    const size_t total = 524288;
    ASSERT_EQ(cl.received().size(), total);
    // The first client's flood is the one its seed makes.
    static const std::vector<radio_port> ports = default_radio_ports();
    // The same generator is run here with the node's seed, size and ports; a difference in any of
    // them would change the expected bytes.
    flood_gen f;
    flood_init(f, 11, total, ports);
    std::string expect(total, '\0');
    EXPECT_EQ(flood_fill(f, expect.data(), total), total);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of half a megabyte.
    EXPECT_TRUE(cl.received() == expect);
}

TEST(NodeFaults, CloseAfterAccept) {
    simnode_process node(SIMNODE_BINARY, {"--close-after-accept"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    // The connection itself has to succeed; the node closes it afterwards, without sending a byte.
    ASSERT_TRUE(cl.ok());
    EXPECT_TRUE(cl.read_until_closed());
    EXPECT_EQ(cl.received(), "");
}

TEST(NodeFaults, CloseAfterEndsALoggedInSessionInTime) {
    simnode_process node(SIMNODE_BINARY, fast({"--close-after", "300"}));
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line);
    // The welcome text has to come before the close, which shows that the session was running when
    // it was ended.
    ASSERT_TRUE(cl.read_until_contains("Welcome to SIMNOD"));
    EXPECT_TRUE(cl.read_until_closed(5s));
}

TEST(NodeFaults, RefuseClosesOnlyTheFirstConnections) {
    simnode_process node(SIMNODE_BINARY, fast({"--refuse", "2"}));
    ASSERT_TRUE(node.ok());
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        node_client cl(node.port());
        ASSERT_TRUE(cl.ok());
        // Each connection is seen to its end before the next one opens, so it is certain which two
        // the node counts as the first.
        EXPECT_TRUE(cl.read_until_closed());
        EXPECT_EQ(cl.received(), "");
    }
    node_client third(node.port());
    third.send(login_line);
    EXPECT_TRUE(third.read_until_contains("Welcome to SIMNOD"));
    EXPECT_FALSE(third.closed());
}

TEST(NodeFaults, CloseMidFrameLeavesAnOpenFrame) {
    simnode_process node(SIMNODE_BINARY, fast({"--close-mid-frame"}));
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line + bs + "ffff 1 1 0 1 0\r");
    ASSERT_TRUE(cl.read_until_closed());
    const std::string& r = cl.received();
    size_t open = r.find('\xFF');
    ASSERT_NE(open, std::string::npos);
    // The count includes the 0xFF, so more than 10 means at least 10 bytes of content.
    EXPECT_GT(r.size() - open, 10u) << "some of the frame's content";
    // No 0xFE anywhere in the stream means that the very first frame is the one cut off.
    EXPECT_EQ(r.find('\xFE'), std::string::npos);
}

TEST(NodeFaults, SilentNodeSendsNothingButRecords) {
    simnode_process node(SIMNODE_BINARY, {"--silent", "--prompt-delay", "0"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line + bs + "ffff 1 1 0 1 1 0 1\r");
    // The record shows that the login and the command arrived, so the silence that follows is not
    // just input still on its way.
    ASSERT_TRUE(node.wait_recorded(bs + "ffff 1 1 0 1 1 0 1\r"));
    cl.read_for(200ms);
    EXPECT_EQ(cl.received(), "");
    EXPECT_FALSE(cl.closed());
}

TEST(NodeFaults, NoPortListButTheSessionGoesOn) {
    simnode_process node(SIMNODE_BINARY, {"--no-portlist"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line + "PORTS\r");
    // The text waited for runs from the last port into the next prompt, so the listing is complete
    // when it is found.
    ASSERT_TRUE(cl.read_until_contains("  3 HF 300\rSIMNOD:Q0SIM-2}\r"));
    EXPECT_EQ(cl.received().find('\xFF'), std::string::npos);
}

TEST(NodeOptions, RadioPortsAndClosedPortList) {
    simnode_process node(SIMNODE_BINARY,
                         {"--radio-ports", "2 Two metres|9 Nine", "--portlist-closed"});
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    cl.send(login_line);
    // The literal is split so that the digit 2 is not read as part of the hex escape before it.
    ASSERT_TRUE(cl.read_until_contains("\xFF\xFF"
                                       "2|2 Two metres|9 Nine|\xFE"));
    // Dropping the login's output lets the reply to PORTS be compared whole, from its first byte.
    cl.clear();
    cl.send("PORTS\r");
    ASSERT_TRUE(cl.read_until_contains("  9 Nine\rSIMNOD:Q0SIM-2}\r"));
    EXPECT_EQ(cl.received(), "SIMNOD:Q0SIM-2} Ports\r  2 Two metres\r  9 Nine\rSIMNOD:Q0SIM-2}\r");
}

TEST(NodeOptions, ListensOnlyWhereTold) {
    simnode_process node(SIMNODE_BINARY, {"--listen", "127.0.0.1"});
    ASSERT_TRUE(node.ok());
    node_client v4(node.port());
    // The same port number on ::1 must not answer, since only the IPv4 loopback address was given.
    node_client v6(node.port(), true);
    EXPECT_TRUE(v4.ok());
    EXPECT_FALSE(v6.ok());
}

TEST(NodeProcess, EndsCleanlyOnSigterm) {
    simnode_process node(SIMNODE_BINARY);
    ASSERT_TRUE(node.ok());
    node_client cl(node.port());
    ASSERT_TRUE(cl.ok());
    EXPECT_TRUE(node.running());
    int status = node.stop();
    // A process killed by the signal would not count as exited, so this holds only if the node
    // handles SIGTERM and ends by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(node.running());
    EXPECT_TRUE(cl.read_until_closed());
}

TEST(NodeProcess, AMissingBinaryIsNotOk) {
    simnode_process node("/nonexistent/simnode");
    EXPECT_FALSE(node.ok());
}

// Runs the node with `args` to its end; returns its exit status and output.
int run_node(const std::string& args, std::string& output) {
    output.clear();
    // The command goes through the shell, so quotes in `args` keep a value with spaces together,
    // and 2>&1 adds the error messages to the output.
    FILE* p = popen((std::string(SIMNODE_BINARY) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    // Called after the output has been read to its end, so the node can't be stuck on a full pipe.
    // -1 stands for an end other than a normal exit.
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(NodeOptions, UsageTextAndRefusals) {
    std::string out;
    EXPECT_EQ(run_node("--help", out), 0);
    EXPECT_TRUE(out.starts_with("Usage: simnode [options]\n"));
    EXPECT_NE(out.find("--replay FILE"), std::string::npos);
    struct Case {
        const char* args;
        const char* says;
    };
    // Each line must make the node end by itself, since run_node() reads until the output closes.
    // 70000 lies above the highest port number, 65535, and "localhost" is refused because a name
    // is not an address.
    const Case refused[] = {
        {"--bogus", "unknown option --bogus"},
        {"--port", "--port needs a value"},
        {"--port 70000", "a port number"},
        {"--listen 0.0.0.0", "a loopback address"},
        {"--listen localhost", "a loopback address"},
        {"--account nocolon", "USER:PASS"},
        {"--radio-ports '40 Far'", "1 to 32"},
        {"--interval 0", "milliseconds"},
        {"--flood 0", "megabytes"},
        {"--replay /nonexistent/file", "cannot read"},
        {"--accounts /nonexistent/file", "cannot read"},
        {"--silent=1", "takes no value"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args);
        int status = run_node(c.args, out);
        // -1 from run_node() would pass here as well, so the message check below is what shows a
        // proper refusal.
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

} // namespace
