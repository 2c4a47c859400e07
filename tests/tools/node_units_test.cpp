// The simulated node's parsers and generators, without a socket: the trace
// options command, the radio port list, the made-up traffic and its filters,
// the flood, and the session's login and timing rules.
#include "accounts.h"
#include "feed.h"
#include "frames.h"
#include "radio_ports.h"
#include "session.h"
#include "trace.h"
#include "traffic.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceCommand, ParsesBothFormsAndRefusesMalformedOnes) {
    struct Case {
        const char* name;
        std::string line;
        bool ok;
        // Compared only when ok is true; refused lines leave it empty.
        trace_settings expect;
    };
    const std::string bs = "\\\\\\\\";
    // Six or eight hex fields are accepted, and five, seven or nine are not. In the eight-field
    // form the last two values go to extra and connect_form is set. Fields are separated by
    // exactly one space, and a ninth digit is refused instead of wrapping, so "100000000" does not
    // become 0.
    const Case cases[] = {
        {"running form", bs + "ffff 1 1 0 1 1", true, {0xffff, 1, 1, 0, 1, 1, false, {0, 0}}},
        {"connect-time form",
         bs + "ffff 1 1 0 1 1 0 1",
         true,
         {0xffff, 1, 1, 0, 1, 1, true, {0, 1}}},
        {"bit 31 and -1",
         bs + "80000000 ffffffff 0 0 0 0",
         true,
         {0x80000000u, 0xffffffffu, 0, 0, 0, 0, false, {0, 0}}},
        {"upper-case hex", bs + "FF 1 0 0 0 0", true, {0xff, 1, 0, 0, 0, 0, false, {0, 0}}},
        {"three backslashes", "\\\\\\ffff 1 1 0 1 1", false, {}},
        {"five fields", bs + "ffff 1 1 0 1", false, {}},
        {"seven fields", bs + "ffff 1 1 0 1 1 0", false, {}},
        {"nine fields", bs + "ffff 1 1 0 1 1 0 1 1", false, {}},
        {"two spaces", bs + "ffff  1 1 0 1 1", false, {}},
        {"trailing space", bs + "ffff 1 1 0 1 1 ", false, {}},
        {"nine digits", bs + "100000000 1 1 0 1 1", false, {}},
        {"not hex", bs + "ffff 1 1 0 1 x", false, {}},
        {"empty", bs, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_settings t;
        t.port_mask = 0x1234; // untouched on failure
        EXPECT_EQ(parse_trace_command(c.line, t), c.ok);
        if (!c.ok) {
            EXPECT_EQ(t.port_mask, 0x1234u);
            continue;
        }
        EXPECT_EQ(t.port_mask, c.expect.port_mask);
        EXPECT_EQ(t.mon_tx, c.expect.mon_tx);
        EXPECT_EQ(t.mon_com, c.expect.mon_com);
        EXPECT_EQ(t.mon_nodes, c.expect.mon_nodes);
        EXPECT_EQ(t.mon_colour, c.expect.mon_colour);
        EXPECT_EQ(t.mon_ui_only, c.expect.mon_ui_only);
        EXPECT_EQ(t.connect_form, c.expect.connect_form);
        EXPECT_EQ(t.extra[0], c.expect.extra[0]);
        EXPECT_EQ(t.extra[1], c.expect.extra[1]);
    }
}

TEST(RadioPorts, ListParsingAcceptsGoodEntriesOnly) {
    struct Case {
        const char* list;
        bool ok;
        size_t count;
    };
    // Port numbers run from 1 to 32, so each fits one bit of the 32-bit port mask. Empty entries
    // between or after bars are skipped, as in "1 A||2 B|", but a list with no entry at all is
    // refused. So are a repeated number, a missing name and a control character in a name.
    const Case cases[] = {
        {"1 VHF 1200|2 UHF 9600", true, 2},
        {"32 Last port", true, 1},
        {"7 Name with  spaces ", true, 1},
        {"1 A||2 B|", true, 2},
        {"0 Zero", false, 0},
        {"33 Too high", false, 0},
        {"1", false, 0},
        {"1 ", false, 0},
        {"x VHF", false, 0},
        {"1 A|1 B", false, 0},
        {"", false, 0},
        {"1 tab\there", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Starts from the three default ports so that both outcomes show: a good list replaces
        // them, giving a count of 2 or 1, and a bad one leaves all three.
        std::vector<radio_port> ports = default_radio_ports();
        std::string error;
        EXPECT_EQ(parse_radio_ports(c.list, ports, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(ports.size(), c.count);
        } else {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(ports.size(), 3u); // unchanged
        }
    }
    std::vector<radio_port> ports;
    std::string error;
    // Only the first space separates number from name; later spaces, even a trailing one, belong
    // to the name.
    ASSERT_TRUE(parse_radio_ports("7 Name with  spaces ", ports, error));
    EXPECT_EQ(ports[0].number, 7);
    EXPECT_EQ(ports[0].name, "Name with  spaces ");
}

TEST(RadioPorts, PortListFrameAndListingBytes) {
    std::vector<radio_port> ports = default_radio_ports();
    std::string plain, closed, listing;
    // The flag chooses whether the frame is closed: true adds a bar and 0xFE after the last entry,
    // while false leaves the end of the block to mark the end of the frame.
    append_portlist_frame(ports, false, plain);
    append_portlist_frame(ports, true, closed);
    append_ports_listing(ports, listing);
    EXPECT_EQ(plain, "\xFF\xFF"
                     "3|1 VHF 1200|2 UHF 9600|3 HF 300");
    EXPECT_EQ(closed, "\xFF\xFF"
                      "3|1 VHF 1200|2 UHF 9600|3 HF 300|\xFE");
    EXPECT_EQ(listing, "SIMNOD:Q0SIM-2} Ports\r  1 VHF 1200\r  2 UHF 9600\r  3 HF 300\r"
                       "SIMNOD:Q0SIM-2}\r");
    // Port n is bit n - 1, so ports 1, 2 and 3 give 1 + 2 + 4 = 7.
    EXPECT_EQ(radio_port_bits(ports), 7u);
}

TEST(Accounts, CheckRules) {
    // The account list is shared by the whole process, so it is emptied before and after; a
    // leftover account would change what other tests see.
    accounts_clear();
    EXPECT_TRUE(accounts_check("anyone", "")) << "no accounts: any user name";
    EXPECT_FALSE(accounts_check("", "x")) << "but never an empty one";
    // Only the first colon separates, so the password here is "Pass:word".
    ASSERT_TRUE(accounts_add("Q8SIM:Pass:word"));
    EXPECT_TRUE(accounts_check("q8sim", "Pass:word"));
    EXPECT_FALSE(accounts_check("q8sim", "pass:word"));
    EXPECT_FALSE(accounts_check("q8si", "Pass:word"));
    // The same login passed at the top of the test. One added account is enough to end the rule
    // that any name will do.
    EXPECT_FALSE(accounts_check("anyone", ""));
    EXPECT_FALSE(accounts_add(":nouser"));
    EXPECT_FALSE(accounts_add("nocolon"));
    // The longest user name is 79 characters; 80 is refused. The next line also shows that an
    // account may have an empty password.
    EXPECT_FALSE(accounts_add(std::string(80, 'a') + ":x"));
    EXPECT_TRUE(accounts_add(std::string(79, 'a') + ":"));
    accounts_clear();
}

// Takes signed flags so that a case can pass -1, which the casts turn into 0xffffffff, as a
// client's "ffffffff" field would give.
trace_settings settings(uint32_t mask, int tx, int com, int nodes, int colour, int ui_only) {
    trace_settings t;
    t.port_mask = mask;
    t.mon_tx = static_cast<uint32_t>(tx);
    t.mon_com = static_cast<uint32_t>(com);
    t.mon_nodes = static_cast<uint32_t>(nodes);
    t.mon_colour = static_cast<uint32_t>(colour);
    t.mon_ui_only = static_cast<uint32_t>(ui_only);
    return t;
}

TEST(Traffic, FramesFollowThePortMaskAndTheFlags) {
    struct Case {
        const char* name;
        trace_settings t;
    };
    // Each case switches a different mix of flags, so the counts at the end are checked both for
    // kinds that must appear and for kinds that must not.
    const Case cases[] = {
        {"client defaults", settings(0xffff, 1, 1, 0, 1, 1)},
        {"everything", settings(0xffffffff, 1, 1, 1, 1, 0)},
        {"nothing extra, port 1", settings(1, 0, 0, 0, 0, 0)},
        {"supervisory, ports 2 and 3", settings(6, 0, 1, 0, 0, 0)},
        {"nodes only, port 3", settings(4, 0, 0, 1, 1, 1)},
        {"tx, no colour", settings(7, 1, 0, 0, 0, 0)},
        {"flags of -1", settings(2, -1, -1, -1, -1, 0)},
    };
    const std::vector<radio_port> ports = default_radio_ports();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traffic_gen gen;
        traffic_init(gen, 42, true);
        std::string stream;
        // With a fixed seed the 3000 frames are the same on every run, so the checks that a kind
        // appears at all can't fail by chance.
        for (int i = 0; i < 3000; i++) ASSERT_TRUE(append_allowed_frame(gen, c.t, ports, stream));
        std::vector<monitor_frame> frames = split_frames(stream);
        ASSERT_EQ(frames.size(), 3000u);
        int tx = 0, sup = 0, nodes = 0, info = 0;
        for (const monitor_frame& f : frames) {
            // Port n needs mask bit n - 1: with mask 4 only port 3 passes, since 4 >> 2 is 1.
            ASSERT_TRUE(c.t.port_mask >> (f.port - 1) & 1) << f.header;
            ASSERT_GE(f.port, 1);
            ASSERT_LE(f.port, 3) << "only configured ports";
            ASSERT_EQ(f.colour >= 0, c.t.mon_colour != 0) << f.header;
            // Has to stay a fatal check. The loop below moves to one past the next CR; without a
            // final CR, find would return npos, adding 1 would wrap to 0, and the scan would start
            // over without end.
            ASSERT_TRUE(f.content.ends_with("\r")) << f.header;
            // A negative colour means that the frame has none. The scan looks for CR from two
            // bytes past each line start, so the colour pair itself is never taken for a line end.
            if (f.colour >= 0) {
                // Every line opens with the colour, for clients that colour by line.
                for (size_t at = 0; at < f.content.size(); at = f.content.find('\r', at + 2) + 1)
                    ASSERT_EQ(f.content.substr(at, 2), f.content.substr(0, 2)) << f.content;
                // A code byte of CR or LF would end the line in a client that splits first.
                ASSERT_NE(f.colour, '\r');
                ASSERT_NE(f.colour, '\n');
            }
            // 0xFF opens a frame, so one inside the content would look like the start of another.
            ASSERT_EQ(f.content.find('\xFF'), std::string::npos);
            if (f.tx) tx++;
            if (f.supervisory) sup++;
            if (f.nodes) nodes++;
            if (f.info) info++;
            ASSERT_TRUE(f.ui || f.info || f.supervisory) << f.header;
            if (f.nodes) {
                ASSERT_TRUE(f.ui) << "NODES broadcasts are UI frames";
            }
        }
        bool ui_only = c.t.mon_ui_only != 0;
        // Compares truth values and so checks both directions: a set flag must yield at least one
        // such frame, a clear one none.
        EXPECT_EQ(tx > 0, c.t.mon_tx != 0);
        // The UI-only flag overrides the supervisory one. The "client defaults" case sets both and
        // so expects no supervisory frames.
        EXPECT_EQ(sup > 0, c.t.mon_com != 0 && !ui_only);
        // NODES broadcasts don't depend on the UI-only flag, because they are UI frames
        // themselves.
        EXPECT_EQ(nodes > 0, c.t.mon_nodes != 0);
        EXPECT_EQ(info > 0, !ui_only);
    }
}

TEST(Traffic, NoFramesWhenTheMaskSelectsNoConfiguredPort) {
    traffic_gen gen;
    traffic_init(gen, 1, true);
    std::string out;
    EXPECT_FALSE(append_allowed_frame(gen, settings(0, 1, 1, 1, 1, 0), default_radio_ports(), out));
    // Mask 8 is port 4, which the default list of ports 1 to 3 lacks. The generator must report
    // failure and append nothing, not go on trying for a frame it can never produce.
    EXPECT_FALSE(append_allowed_frame(gen, settings(8, 1, 1, 1, 1, 0), default_radio_ports(), out));
    EXPECT_TRUE(out.empty());
}

TEST(Traffic, LengthFieldMatchesTheDataAndPortScanFindsOnePort) {
    traffic_gen gen;
    traffic_init(gen, 7, true);
    std::string stream;
    for (int i = 0; i < 500; i++)
        append_allowed_frame(gen, settings(7, 1, 1, 1, 0, 0), default_radio_ports(), stream);
    for (const monitor_frame& f : split_frames(stream)) {
        size_t len = f.header.find("Len=");
        // A client counts every "PORT=" in a frame, in any letter case.
        std::string upper = f.content;
        for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        // First and last position agree when there is one match, and also when there is none,
        // since both are then npos.
        EXPECT_EQ(upper.find("PORT="), upper.rfind("PORT=")) << f.content;
        if (len == std::string::npos) continue;
        // One byte separates header and data. With a 40-byte header and 51 bytes of content, the
        // data starts at 41 and is 51 - 41 - 1 = 9 bytes long, so the header must say Len=9.
        // Colour is off in these settings, so no colour bytes enter the count.
        size_t data_start = f.header.size() + 1;
        size_t data_len = f.content.size() - data_start - 1; // without the final CR
        EXPECT_EQ(static_cast<size_t>(atoi(f.header.c_str() + len + 4)), data_len) << f.content;
    }
}

TEST(Traffic, SameSeedSameFramesOtherSeedOthers) {
    // Builds a new generator on each call, so the seed is the only thing that can make two results
    // differ.
    auto make = [](uint64_t seed) {
        traffic_gen gen;
        traffic_init(gen, seed, true);
        std::string s;
        for (int i = 0; i < 50; i++)
            append_allowed_frame(gen, settings(7, 1, 1, 1, 1, 0), default_radio_ports(), s);
        return s;
    };
    EXPECT_EQ(make(5), make(5));
    EXPECT_NE(make(5), make(6));
}

// Drains a flood through a buffer of room bytes until flood_fill returns 0, which marks the end of
// the total. Each call may fill only part of the buffer, so just the first n bytes are kept.
std::string flood(uint64_t seed, uint64_t total, size_t room) {
    static const std::vector<radio_port> ports = default_radio_ports();
    flood_gen f;
    flood_init(f, seed, total, ports);
    std::string out;
    std::string buf(room, '\0');
    size_t n;
    while ((n = flood_fill(f, buf.data(), room)) > 0) out.append(buf, 0, n);
    return out;
}

TEST(Flood, ExactSizeWholeFramesAndRepeatable) {
    // The smallest totals leave no space for a frame, yet the size must still be exact.
    for (uint64_t total : {1ull, 2ull, 100ull, 4096ull, 300000ull}) {
        SCOPED_TRACE(total);
        std::string a = flood(3, total, 1000);
        ASSERT_EQ(a.size(), total);
        // Taking 7 bytes at a time cuts through frames, so the generator has to carry a
        // half-delivered one over to the next call.
        EXPECT_EQ(a, flood(3, total, 7)) << "independent of how it is taken";
        // Never ends inside a frame, and no frame is a port-list frame.
        size_t open = a.rfind('\xFF');
        // Checks the last opening byte only: a closing 0xFE must come somewhere after it. Small
        // floods may hold no frame at all.
        if (open != std::string::npos) {
            EXPECT_NE(a.find('\xFE', open), std::string::npos);
        }
        EXPECT_EQ(a.find("\xFF\xFF"), std::string::npos);
    }
    std::string big = flood(3, 300000, 65536);
    std::string text;
    // With the second argument, split_frames also collects the bytes that lie outside frames.
    std::vector<monitor_frame> frames = split_frames(big, &text);
    EXPECT_GT(frames.size(), 100u);
    EXPECT_GT(text.size(), 50000u) << "session text as well as frames";
    EXPECT_NE(big, flood(4, 300000, 65536));
}

// Drives a session with made-up times in milliseconds instead of a clock or socket. Output gathers
// in s.out, where tests compare it directly, and the timing rules can be checked to the
// millisecond.
class SessionLogic : public ::testing::Test {
  protected:
    void SetUp() override {
        accounts_clear();
        ASSERT_TRUE(accounts_add("q8sim:secret"));
        // Both delays are set before session_start, which starts the session at time 0, so the
        // first prompt falls due at 1000.
        opts.prompt_delay_ms = 1000;
        opts.portlist_gap_ms = 200;
        session_start(s, 1, opts, 0);
    }
    void TearDown() override { accounts_clear(); }
    void input(const std::string& bytes, int64_t now) {
        session_input(s, bytes.data(), bytes.size(), now);
    }
    node_options opts;
    session s;
};

TEST_F(SessionLogic, PromptComesWhenTheDelayHasPassedAndNotBefore) {
    session_tick(s, 999);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(session_next_due(s, 999), 1000);
    session_tick(s, 1000);
    EXPECT_EQ(s.out, "user:\r");
}

TEST_F(SessionLogic, PartOfALoginLineWaitsForTheRestUntilTheDelay) {
    input("q8sim\rsecret\r", 10);
    // Two complete lines are held back, neither acted on nor answered, because the program tag may
    // still follow. Once it does, login happens at 20 without waiting for the delay.
    EXPECT_EQ(s.state, login_state::await_user);
    EXPECT_EQ(s.out, "");
    input("ZAVDorlink\r", 20);
    EXPECT_EQ(s.state, login_state::logged_in);
    EXPECT_TRUE(s.out.ends_with("\xFF\xFF"
                                "3|1 VHF 1200|2 UHF 9600|3 HF 300"));
}

TEST_F(SessionLogic, UserAndPasswordWithoutTagCountAfterTheDelay) {
    input("q8sim\rsecret\r", 10);
    session_tick(s, 1000);
    EXPECT_EQ(s.state, login_state::logged_in);
    // When the delay runs out, the held lines are used as typed answers. The name is already
    // there, so "user:" is not asked; the password prompt is still written although its answer is
    // waiting.
    EXPECT_TRUE(s.out.starts_with("password:\r\x1B\x53Welcome")) << s.out;
}

TEST_F(SessionLogic, NothingFollowsThePortListUntilTheGapHasPassed) {
    input("q8sim\rsecret\rZAVDorlink\r", 100);
    size_t frame_end = s.out.size();
    // The reply is put into s.out at once but must be held back. The frame went out at 100 and the
    // gap is 200, so it may be sent from 300 on.
    input("hello\r", 110);
    EXPECT_GT(s.out.size(), frame_end);
    EXPECT_EQ(session_sendable(s, 299), frame_end);
    EXPECT_EQ(session_next_due(s, 120), 300);
    // Taking five sent bytes off the front must move the held-back boundary along by five, or part
    // of the reply would slip out behind the frame.
    session_sent(s, 5);
    EXPECT_EQ(session_sendable(s, 299), frame_end - 5);
    EXPECT_EQ(session_sendable(s, 300), s.out.size());
}

TEST_F(SessionLogic, TraceCommandBeforeLoginStartsTheFeed) {
    opts.interval_ms = 100;
    input("\\\\\\\\1 0 0 0 0 0 0 1\r", 10);
    EXPECT_TRUE(s.trace_seen);
    EXPECT_TRUE(s.trace.connect_form);
    EXPECT_EQ(s.state, login_state::await_user);
    // Only 50 ms after the command, half the interval, exactly one frame is there. The tick is
    // also well before 1000, so no prompt is due.
    session_tick(s, 60);
    std::vector<monitor_frame> frames = split_frames(s.out);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].port, 1);
}

TEST_F(SessionLogic, CrLfCountsAsOneLineEndEvenSplitAcrossReads) {
    input("q8sim\r", 10);
    // The LF belongs to the CR of the previous read, so the session has to remember that CR
    // between calls. Taken as a line of its own, it would be an empty password and the login would
    // fail.
    input("\nsecret\r", 20);
    input("\nZAVDorlink\r\n", 30);
    EXPECT_EQ(s.state, login_state::logged_in);
    input("\r\n", 40); // one empty line: one prompt
    // The prompt must directly follow the frame's last entry, so a second prompt from the LF would
    // break the match.
    EXPECT_TRUE(s.out.ends_with("3 HF 300SIMNOD:Q0SIM-2}\r")) << s.out;
}

TEST_F(SessionLogic, OverlongLineIsCutNotKeptForever) {
    input("q8sim\rsecret\rZAVDorlink\r", 10);
    s.out.clear();
    input(std::string(5000, 'a'), 20);
    // Even without a line end the text is not left waiting in s.in, so a client that never sends
    // CR can't make it grow.
    EXPECT_TRUE(s.in.empty());
    // The two further letters still belong to the overlong line and are dropped with the rest: of
    // 5002 letters, 1024 are echoed. The CR ends the cutting, and "next" is handled as usual.
    input("aa\rnext\r", 30);
    EXPECT_EQ(s.out, "Echo: " + std::string(1024, 'a') + "\rSIMNOD:Q0SIM-2}\r" +
                         "Echo: next\rSIMNOD:Q0SIM-2}\r");
}

} // namespace
