// The simulated node's session, as the clients meet it: the login line, the
// node's own prompts, the port-list frame, the commands, and the record of
// what a client sent.
#include "node_client.h"
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Holds user name, password and program tag, each ended by CR. The tag is what brings the port
// list: tests that leave it out expect no frame.
const std::string login_line = "q8sim\rsecret\rZAVDorlink\r";
// The literal is split after the two 0xFF bytes because a hex escape takes in every hex digit that
// follows, so "\xFF3" would be read as one escape. The leading 3 is the number of entries.
const std::string portlist_frame = "\xFF\xFF"
                                   "3|1 VHF 1200|2 UHF 9600|3 HF 300";
// The last of the three lines is the prompt, so a successful login ends with the same line that
// ends a command's reply.
const std::string welcome = "\x1B\x53Welcome to SIMNOD, a simulated packet node (Q0SIM-2).\r"
                            "\x1B\x01Type HELP for the commands, BYE to leave.\r"
                            "SIMNOD:Q0SIM-2}\r";

// The size check must come first: with a shorter s the unsigned subtraction would wrap to a huge
// position and compare would throw.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(NodeLogin, LoginLineGetsWelcomeAndPortListAsOneBlockEndingInTheFrame) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    ASSERT_TRUE(c.ok());
    c.send(login_line);
    // A client takes everything after the port-list frame in a block as its
    // payload, so the frame must end the block, and nothing follows at once.
    std::string block = c.read_block(4095);
    EXPECT_EQ(block, welcome + portlist_frame);
    // Reads on for a moment to show that the total stays exactly welcome plus frame, with no late
    // prompt or other text behind it.
    c.read_for(100ms);
    EXPECT_EQ(c.received(), welcome + portlist_frame);
}

TEST(NodeLogin, UserNamesIgnoreLetterCasePasswordsDoNot) {
    simnode_process node(SIMNODE_BINARY, {"--account", "Q8SIM:Secret"});
    ASSERT_TRUE(node.ok());
    {
        node_client c(node.port());
        c.send("q8sim\rSecret\rZAVDorlink\r");
        EXPECT_TRUE(c.read_until_contains(portlist_frame));
        EXPECT_NE(c.received().find("Welcome"), std::string::npos);
    }
    {
        node_client c(node.port());
        // The name matches apart from case, which the first client has shown to be harmless, so
        // only the lower-case s in the password can cause this refusal.
        c.send("Q8SIM\rsecret\rZAVDorlink\r");
        EXPECT_TRUE(c.read_until_closed());
        EXPECT_EQ(c.received(), "Sorry, login incorrect.\r");
    }
}

TEST(NodeLogin, WrongPasswordIsRefusedAndClosedWithoutPortList) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    // A valid trace command travels in the same send as the bad login. The exact comparison below
    // shows that it gets no frame out of the node before the close.
    c.send("q8sim\rwrong\rZAVDorlink\r\\\\\\\\ffff 1 1 0 1 1 0 1\r");
    ASSERT_TRUE(c.read_until_closed());
    EXPECT_EQ(c.received(), "Sorry, login incorrect.\r");
}

TEST(NodeLogin, AccountsFromAFile) {
    // mkstemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. The result is the path given to the node.
    char path[] = "/tmp/simnode-accounts-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Covers a comment line, a blank line and a password with a space in it, which must be kept
    // whole.
    std::string text = "# callsign:password\n\nq0tst:pw one\nq8sim:secret\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    simnode_process node(SIMNODE_BINARY, {"--accounts", path});
    ASSERT_TRUE(node.ok());
    node_client good(node.port());
    good.send("q0tst\rpw one\rZAVDorlink\r");
    EXPECT_TRUE(good.read_until_contains(portlist_frame));
    node_client bad(node.port());
    // The password is valid for q0tst, so this shows that it is checked against the given name and
    // not against the whole list.
    bad.send("nobody\rpw one\rZAVDorlink\r");
    EXPECT_TRUE(bad.read_until_closed());
    unlink(path);
}

TEST(NodeLogin, WithoutAccountsAnyUserIsAccepted) {
    simnode_process node(SIMNODE_BINARY);
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    c.send("anyone\r\rZAVDorlink\r");
    EXPECT_TRUE(c.read_until_contains(portlist_frame));
    EXPECT_NE(c.received().find("Welcome"), std::string::npos);
}

TEST(NodeLogin, LoginLineSplitOverSeveralSendsStillCounts) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    c.send("q8s");
    // The pauses make it likely that the node reads the pieces separately. The cuts fall inside
    // the name and inside the password, not at line ends.
    c.read_for(50ms);
    c.send("im\rsec");
    c.read_for(50ms);
    c.send("ret\rZAVDorlink\r");
    EXPECT_TRUE(c.read_until_contains(portlist_frame));
    // A prompt here would mean that the node had given up waiting for the rest of the line.
    EXPECT_EQ(c.received().find("user:"), std::string::npos);
}

TEST(NodePrompts, NoLoginLineGetsUserAndPasswordPrompts) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret", "--prompt-delay", "200"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    // A client without a user name sends only the trace options command.
    c.send("\\\\\\\\ffff 1 1 0 1 1 0 1\r");
    ASSERT_TRUE(c.read_until_contains("user:\r"));
    c.send("q8sim\r");
    ASSERT_TRUE(c.read_until_contains("password:\r"));
    c.send("secret\r");
    ASSERT_TRUE(c.read_until_contains(welcome));
    // No program tag was sent, so there is no port list.
    EXPECT_EQ(c.received().find('\xFF' + std::string("\xFF")), std::string::npos);
}

TEST(NodePrompts, EmptyUserNameInALoginLineMeansLogInByHand) {
    // The graphical client sends the login line even with an empty user name.
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret", "--portlist-gap", "0"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    c.send("\r\rZAVDorlink\r");
    ASSERT_TRUE(c.read_until_contains(portlist_frame));
    // The program tag is honoured before anyone is logged in, and the prompt precedes the frame so
    // that the frame still ends the output.
    EXPECT_EQ(c.received(), "user:\r" + portlist_frame);
    c.send("q8sim\r");
    ASSERT_TRUE(c.read_until_contains("password:\r"));
    c.send("secret\r");
    EXPECT_TRUE(c.read_until_contains(welcome));
}

TEST(NodePrompts, AnEmptyAnswerAsksAgainAndAWrongPasswordCloses) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret", "--prompt-delay", "100"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    ASSERT_TRUE(c.read_until_contains("user:\r"));
    c.send("\r");
    // Compares the whole text, since a search for "user:\r" would already succeed on the first
    // prompt.
    ASSERT_TRUE(c.read_until([](const std::string& r) { return r == "user:\ruser:\r"; }));
    c.send("q8sim\n"); // a line end of LF alone (as from a plain terminal) works too
    ASSERT_TRUE(c.read_until_contains("password:\r"));
    c.send("nope\r\n");
    ASSERT_TRUE(c.read_until_closed());
    EXPECT_EQ(c.received(), "user:\ruser:\rpassword:\rSorry, login incorrect.\r");
}

// Gives each test a logged-in client whose received text is empty, so replies can be compared as
// whole strings.
class NodeCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(node.ok());
        ASSERT_TRUE(c.ok());
        c.send(login_line);
        ASSERT_TRUE(c.read_until_contains(portlist_frame));
        c.clear();
    }
    // Sends a line and returns the reply up to and including the prompt line.
    std::string command(const std::string& line) {
        c.send(line + "\r");
        // Works only for commands that end in a prompt, which is why the BYE and program tag tests
        // send directly. Header lines such as "SIMNOD:Q0SIM-2} Ports" don't stop the read, as a
        // space and not CR follows the brace. If the prompt never comes, the partial text is
        // returned and the caller's comparison fails.
        c.read_until([](const std::string& r) { return ends_with(r, "SIMNOD:Q0SIM-2}\r"); });
        std::string reply = c.received();
        c.clear();
        return reply;
    }
    // Must be declared before c, whose initializer asks it for the port. Destruction runs in
    // reverse, so the client goes before the node.
    simnode_process node{SIMNODE_BINARY, {"--account", "q8sim:secret"}};
    node_client c{node.port()};
};

TEST_F(NodeCommands, PortsListingHasTheHeaderEntriesAndAnEndingLine) {
    EXPECT_EQ(command("PORTS"), "SIMNOD:Q0SIM-2} Ports\r"
                                "  1 VHF 1200\r"
                                "  2 UHF 9600\r"
                                "  3 HF 300\r"
                                "SIMNOD:Q0SIM-2}\r");
    // The two calls may run in either order, which does no harm because command() clears the
    // received text each time.
    EXPECT_EQ(command("p"), command("Ports"));
}

TEST_F(NodeCommands, HelpNodesEchoAndAnEmptyLine) {
    std::string help = command("help");
    EXPECT_TRUE(help.starts_with("SIMNOD:Q0SIM-2} Commands:\r")) << help;
    EXPECT_NE(help.find("PORTS"), std::string::npos);
    EXPECT_NE(help.find("BYE"), std::string::npos);
    EXPECT_TRUE(command("NODES").starts_with("SIMNOD:Q0SIM-2} Nodes\r"));
    EXPECT_EQ(command("hello there"), "Echo: hello there\rSIMNOD:Q0SIM-2}\r");
    EXPECT_EQ(command(""), "SIMNOD:Q0SIM-2}\r");
}

TEST_F(NodeCommands, EchoNeverSendsFramingOrControlBytes) {
    // The literal is cut before b, c, d and e because they are hex digits and would join the
    // escape in front of them. The bytes 0xFF, 0xFE, 0x1B and 0x07 each become a question mark,
    // while the UTF-8 pair 0xC3 0xBC passes unchanged.
    EXPECT_EQ(command("a\xFF"
                      "b\xFE"
                      "c\x1B"
                      "d\x07"
                      "e \xC3\xBC"),
              "Echo: a?b?c?d?e \xC3\xBC\rSIMNOD:Q0SIM-2}\r");
}

TEST_F(NodeCommands, ByeSaysGoodbyeAndCloses) {
    c.send("BYE\r");
    ASSERT_TRUE(c.read_until_closed());
    EXPECT_EQ(c.received(), "73 de Q0SIM-2, goodbye.\r");
}

TEST_F(NodeCommands, ProgramTagLaterSendsThePortListAgain) {
    c.send("ZAVDorlink\r");
    ASSERT_TRUE(c.read_until_contains(portlist_frame));
    // The frame comes alone, with neither an echo of the tag nor a prompt after it.
    EXPECT_EQ(c.received(), portlist_frame);
}

TEST(NodeRecord, RecordFileHoldsExactlyTheBytesSent) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret"});
    ASSERT_TRUE(node.ok());
    node_client c(node.port());
    std::string sent = login_line + "\\\\\\\\ffff 1 1 0 1 1 0 1\r";
    c.send(sent);
    ASSERT_TRUE(c.read_until_contains(portlist_frame));
    // The explicit length keeps the bytes after the embedded zero: six for "PORTS\r", then the
    // zero, 0xFF, 0xFE, CR and LF make 11.
    std::string more = std::string("PORTS\r\0\xFF\xFE\r\n", 11);
    c.send(more);
    // The node writes the record in its own process, so the test waits for the full size before
    // comparing.
    ASSERT_TRUE(node.wait_recorded_size(sent.size() + more.size()));
    EXPECT_EQ(node.recorded(), sent + more);
}

TEST(NodeRecord, RecordDirectoryKeepsOneFilePerClient) {
    const temp_dir records("simnode-records");
    ASSERT_FALSE(records.path().empty());
    const std::string& d = records.path();
    {
        // The helper's own --record comes first; the later one wins.
        simnode_process node(SIMNODE_BINARY, {"--record", d});
        ASSERT_TRUE(node.ok());
        node_client a(node.port());
        a.send("first\r");
        node_client b(node.port());
        b.send("second\r");
        auto file = [&](int n) {
            return read_file(records.file("client-" + std::to_string(n) + ".raw"));
        };
        auto end = std::chrono::steady_clock::now() + 10s;
        // Polls until both files are complete or ten seconds have passed, with the short read
        // serving as the pause. The checks after the loop then report which file is wrong.
        while ((file(1) != "first\r" || file(2) != "second\r") &&
               std::chrono::steady_clock::now() < end)
            a.read_for(20ms);
        EXPECT_EQ(file(1), "first\r");
        EXPECT_EQ(file(2), "second\r");
    }
}

// Whether this machine has an IPv6 loopback (some containers have none).
bool have_ipv6_loopback() {
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // Opening the socket can succeed without a usable ::1, so the bind decides. The zeroed port
    // lets the system pick a free one, which avoids clashes.
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

TEST(NodeClients, SeveralClientsAreServedAtOnce) {
    simnode_process node(SIMNODE_BINARY, {"--account", "q8sim:secret"});
    ASSERT_TRUE(node.ok());
    node_client a(node.port());
    node_client b(node.port(), have_ipv6_loopback()); // the default listens on ::1 as well
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    a.send(login_line);
    b.send(login_line);
    EXPECT_TRUE(a.read_until_contains(portlist_frame));
    EXPECT_TRUE(b.read_until_contains(portlist_frame));
    // The clients send in the opposite order to their logins, and neither has to finish before the
    // other is answered.
    b.send("one\r");
    a.send("two\r");
    EXPECT_TRUE(b.read_until_contains("Echo: one\r"));
    EXPECT_TRUE(a.read_until_contains("Echo: two\r"));
    EXPECT_EQ(a.received().find("one"), std::string::npos);
}

} // namespace
