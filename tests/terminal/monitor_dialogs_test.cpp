// Monitor Options and Port Selection: keys, the settings they flip, and what
// a toggle sends to the node while a socket is open.
#include "../support/terminal_state.h"
#include "client.h"
#include "connection.h"
#include "monitor_dialogs.h"
#include "ports.h"
#include "reconnect.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class MonitorDialogs : public terminal_state_test {
  protected:
    void TearDown() override {
        if (peer >= 0) close(peer);
        terminal_state_test::TearDown(); // closes sock
    }
    // Stands in for the node: sock is one end of a socket pair, peer the other.
    void open_socket() {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        sock = sv[0];
        peer = sv[1];
        // Non-blocking, so that sent() gets an error from read and stops once the socket is empty;
        // a blocking read would hang in the cases where nothing was sent.
        fcntl(peer, F_SETFL, O_NONBLOCK);
    }
    // Drains the peer's end, so each call returns just what was written since the call before.
    std::string sent() {
        std::string s;
        char buf[256];
        for (;;) {
            ssize_t n = read(peer, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<size_t>(n));
        }
        return s;
    }
    int peer = -1;
};

TEST_F(MonitorDialogs, LinesWrapBothWays) {
    int line = 0;
    EXPECT_EQ(monitor_options_key(line, KEY_UP), monitor_action::stay);
    // There are eight lines, 0 to 7, so a step up from 0 lands on 7 and a step down from there
    // comes back to 0.
    EXPECT_EQ(line, 7); // Show Times, the last line
    EXPECT_EQ(monitor_options_key(line, KEY_DOWN), monitor_action::stay);
    EXPECT_EQ(line, 0);
    for (int i = 0; i < 4; i++) (void)monitor_options_key(line, KEY_DOWN);
    EXPECT_EQ(line, 4);
}

TEST_F(MonitorDialogs, EachLineTogglesItsSetting) {
    // setting points at the global that the line controls, and action is what the key handler must
    // report so that its caller knows whether the node has to be told.
    struct Case {
        int line;
        int32_t* setting;
        monitor_action action;
    };
    constexpr auto trace = monitor_action::trace_changed;
    const Case cases[] = {
        {0, &mon_tx, trace},
        {1, &mon_com, trace},
        {2, &mon_nodes, trace},
        {3, &mon_ui_only, trace},
        {4, &mon_colour, trace},
        {5, &mon_visible, monitor_action::pane_toggled},
        {6, &auto_reconnect, monitor_action::stay}, // the client's own: nothing is sent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (int key : {int{' '}, 10, 13, KEY_ENTER}) {
            // Every key starts from the default settings; otherwise the second key would undo the
            // toggle of the first.
            dorlink_reset_all();
            const int32_t before = *c.setting;
            int line = c.line;
            const monitor_action a = monitor_options_key(line, key);
            // The expected value follows from the value before the key, so the table need not say
            // which settings are on by default.
            EXPECT_EQ(*c.setting, before ? 0 : 1);
            EXPECT_EQ(a, c.action);
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST_F(MonitorDialogs, AFlagOfTwoFromTheFileTogglesToZero) {
    // Any nonzero value counts as on. Flipping the lowest bit instead would turn 2 into 3 and
    // leave the setting on.
    mon_tx = 2;
    int line = 0;
    (void)monitor_options_key(line, ' ');
    EXPECT_EQ(mon_tx, 0);
}

TEST_F(MonitorDialogs, TabEscAndOtherKeys) {
    int line = 2;
    EXPECT_EQ(monitor_options_key(line, 9), monitor_action::other_dialog);
    for (int key : {27, int{'q'}, int{'Q'}})
        EXPECT_EQ(monitor_options_key(line, key), monitor_action::close);
    for (int key : {int{'x'}, KEY_LEFT, KEY_F(1), 0})
        EXPECT_EQ(monitor_options_key(line, key), monitor_action::stay);
    EXPECT_EQ(line, 2);
    // These two are still at their defaults: neither leaving the dialog nor an unknown key may
    // toggle a line, not even the selected one, Monitor Nodes.
    EXPECT_EQ(mon_tx, 1);
    EXPECT_EQ(mon_nodes, 0);
}

// The key handler only says that the command changed; the dialog sends it.
// Each toggle must change the right field of the running form.
TEST_F(MonitorDialogs, TogglesChangeTheRunningFormAndWriteNothingThemselves) {
    open_socket();
    struct Case {
        int line;
        monitor_action action;
        const char* sent; // by send_trace_options after the key, "" for none
    };
    // The cases run on one state with no reset between them. From the default flags 1 1 0 1 1, the
    // first toggle turns the third flag on, the second turns it off again, and UI Only then clears
    // the last. Eight backslashes in the source are four in the command.
    const Case cases[] = {
        {2, monitor_action::trace_changed, "\\\\\\\\ffff 1 1 1 1 1\r"}, // Monitor Nodes
        {2, monitor_action::trace_changed, "\\\\\\\\ffff 1 1 0 1 1\r"},
        {3, monitor_action::trace_changed, "\\\\\\\\ffff 1 1 0 1 0\r"}, // UI Only: the sixth field
        {5, monitor_action::pane_toggled, ""},                          // the pane is local
        {6, monitor_action::stay, ""},                                  // so is Reconnect
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int line = c.line;
        EXPECT_EQ(monitor_options_key(line, ' '), c.action);
        // Read before the command is sent, so a write by the key handler itself would show up here
        // and not be mixed with the command.
        EXPECT_EQ(sent(), "");
        if (c.action == monitor_action::trace_changed) send_trace_options();
        EXPECT_EQ(sent(), c.sent);
    }
}

TEST_F(MonitorDialogs, NoPortSeenGivesTheDefaultListBelowTheHint) {
    const port_list list = build_port_list();
    EXPECT_TRUE(list.defaults);
    ASSERT_EQ(list.count, 8);
    for (int k = 0; k < 8; k++) EXPECT_EQ(list.port[k], k + 1);
    // Eight entries and five further rows make 13, and the hint shown with the default list takes
    // one more.
    EXPECT_EQ(port_selection_rows(list), 14);
}

TEST_F(MonitorDialogs, PortListAndWindowRows) {
    struct Case {
        const char* name;
        uint32_t seen;
        int count;
        int rows;
    };
    // Bit p - 1 of the mask stands for port p, so 1, 4 and 256 are ports 1, 3 and 9. The window
    // has five rows besides the entries and keeps room for at least five of them: three ports and
    // five ports both give 10 rows, six give 11 and 32 give 37.
    const Case cases[] = {
        {"ports 1, 3, 9", 1u | 4u | 256u, 3, 10},
        {"five ports", 0x1fu, 5, 10},
        {"six ports", 0x3fu, 6, 11},
        {"32 ports", 0xffffffffu, 32, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port_seen = c.seen;
        const port_list list = build_port_list();
        EXPECT_FALSE(list.defaults);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(port_selection_rows(list), c.rows);
    }
    port_seen = 1u | 4u | 256u;
    const port_list list = build_port_list();
    EXPECT_EQ(list.port[0], 1);
    EXPECT_EQ(list.port[1], 3);
    EXPECT_EQ(list.port[2], 9);
}

TEST_F(MonitorDialogs, PortSelectionKeys) {
    port_seen = 1u | 4u | 256u;
    const port_list list = build_port_list();
    // sel is an index into the list, not a port number: index 2 is port 9, whose bit in port_mask
    // is 256.
    int sel = 0;
    EXPECT_EQ(port_selection_key(list, sel, KEY_UP), monitor_action::stay);
    EXPECT_EQ(sel, 2); // port 9
    EXPECT_EQ(port_selection_key(list, sel, ' '), monitor_action::trace_changed);
    EXPECT_EQ(port_mask, 65535 & ~256);
    EXPECT_EQ(port_selection_key(list, sel, KEY_DOWN), monitor_action::stay);
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(port_selection_key(list, sel, 13), monitor_action::trace_changed);
    // Toggles add up in the mask: 0xffff without port 9 is 0xfeff, and without port 1 as well it
    // is 0xfefe. The keys below must leave it at that.
    EXPECT_EQ(port_mask, 65535 & ~256 & ~1);
    EXPECT_EQ(port_selection_key(list, sel, 9), monitor_action::other_dialog);
    EXPECT_EQ(port_selection_key(list, sel, 'Q'), monitor_action::close);
    EXPECT_EQ(port_selection_key(list, sel, 'x'), monitor_action::stay);
    EXPECT_EQ(port_mask, 65535 & ~256 & ~1);
}

TEST_F(MonitorDialogs, Port32FlipsTheSignBit) {
    port_seen = 0x80000000u;
    // Port 32 is the only port seen, so it is entry 0 of the list.
    const port_list list = build_port_list();
    int sel = 0;
    open_socket();
    EXPECT_EQ(port_selection_key(list, sel, ' '), monitor_action::trace_changed);
    // port_mask is a signed 32-bit value and becomes negative here. The comparison is made
    // unsigned, and the command must carry the mask as the hex digits 8000ffff with no minus sign.
    EXPECT_EQ(static_cast<uint32_t>(port_mask), 0x8000ffffu);
    EXPECT_EQ(sent(), ""); // the dialog sends the command, not the key handler
    send_trace_options();
    EXPECT_EQ(sent(), "\\\\\\\\8000ffff 1 1 0 1 1\r");
    EXPECT_EQ(port_selection_key(list, sel, KEY_ENTER), monitor_action::trace_changed);
    EXPECT_EQ(port_mask, 65535);
}

TEST_F(MonitorDialogs, PortViewScrollsToTheSelectedEntry) {
    struct Case {
        int count, selected, room, expect;
    };
    // The view starts at the first entry until the selection passes the last visible row, then at
    // selected - room + 1: with 19 rows, entry 18 still gives 0, entry 19 gives 1 and entry 31
    // gives 13. With no room at all the start stays 0.
    const Case cases[] = {{32, 0, 32, 0},  {32, 31, 32, 0},  {32, 0, 19, 0}, {32, 18, 19, 0},
                          {32, 19, 19, 1}, {32, 31, 19, 13}, {32, 5, 0, 0},  {3, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.selected << " " << c.room);
        EXPECT_EQ(port_view_start(c.count, c.selected, c.room), c.expect);
    }
}

} // namespace
