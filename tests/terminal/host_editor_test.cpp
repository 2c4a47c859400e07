// The host editor's key handling over the host table, key by key.
#include "../support/terminal_state.h"
#include "client.h"
#include "connection.h"
#include "host_editor.h"
#include "host_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>

namespace {

// The reset comes first and clears the client state, so a test must set current_host or connected
// after this call. Host and display name are both "node1", "node2" and so on, which lets a test
// tell from the text which entry has moved where.
void set_hosts(int n) {
    client_reset_state();
    for (int i = 0; i < n; i++) {
        std::string name = "node" + std::to_string(i + 1);
        set_host(i, name.c_str(), "23", "user", "pw", name.c_str());
    }
    num_hosts = n;
}

// Expects the editor to stay open after the key. Keys that save or cancel must go to
// host_editor_key directly, or this check fails.
void press(host_editor_state& st, int key) {
    EXPECT_EQ(host_editor_key(st, key), editor_action::stay);
}

// Sends one key per byte, as unsigned values. A multi-byte character thus arrives over several
// calls, and the editor has to stay open and collect the bytes in between.
void type(host_editor_state& st, const std::string& text) {
    for (char c : text) press(st, static_cast<unsigned char>(c));
}

// The state starts zeroed and is new for each test. host_editor_begin must run before the first
// key, since it picks the entry and loads its texts into the buffers.
class HostEditor : public terminal_state_test {
  protected:
    host_editor_state st{};
};

// The empty entry is made on opening, not on saving, so Escape does not take it away again:
// num_hosts is still 1 afterwards.
TEST_F(HostEditor, OpeningWithNoHostsMakesOneEmptyEntry) {
    host_editor_begin(st);
    EXPECT_EQ(num_hosts, 1);
    EXPECT_EQ(st.shown, 0);
    EXPECT_EQ(st.field, 0);
    for (const auto& b : st.buf) EXPECT_STREQ(b, "");
    EXPECT_EQ(host_editor_key(st, 27), editor_action::cancel);
    EXPECT_EQ(num_hosts, 1);
    EXPECT_STREQ(hosts[0].host, "");
}

TEST_F(HostEditor, OpensOnTheCurrentHostElseOnTheFirst) {
    set_hosts(3);
    current_host = 2;
    host_editor_begin(st);
    EXPECT_EQ(st.shown, 2);
    EXPECT_STREQ(st.buf[0], "node3");
    // With three hosts the valid indexes are 0 to 2, so 3 is the first one past the end. Both it
    // and -1 must fall back to entry 0.
    current_host = 3; // beyond the table
    host_editor_begin(st);
    EXPECT_EQ(st.shown, 0);
    current_host = -1;
    host_editor_begin(st);
    EXPECT_EQ(st.shown, 0);
}

// There is no separate commit step: hosts[] is checked after the keys and without a save. "node1"
// less three characters, one for each Backspace code, is "no". From the port, field 1, two Down
// keys lead to the password, field 3.
TEST_F(HostEditor, TypingGoesStraightIntoTheTable) {
    set_hosts(1);
    host_editor_begin(st);
    press(st, KEY_BACKSPACE);
    press(st, 127);
    press(st, 8);
    EXPECT_STREQ(hosts[0].host, "no");
    type(st, "x.example");
    EXPECT_STREQ(hosts[0].host, "nox.example");
    press(st, 9);
    type(st, "4");
    EXPECT_STREQ(hosts[0].port, "234");
    press(st, KEY_DOWN);
    press(st, KEY_DOWN);
    type(st, "!");
    EXPECT_STREQ(hosts[0].password, "pw!");
}

// The letters D, N and Q once deleted the entry, added one and closed the
// dialog in the middle of a callsign, a host name or a password.
TEST_F(HostEditor, LettersThatWereCommandsAreTypedAsText) {
    // The texts start as "node1", "user" and "pw", so one, four and two Backspaces clear what is
    // in the way. An unchanged num_hosts and shown prove that no letter acted as a command, and
    // the stored texts prove that none was swallowed.
    set_hosts(2);
    host_editor_begin(st);
    press(st, KEY_BACKSPACE);
    type(st, "-node.local");
    press(st, 9);
    press(st, 9);
    for (int i = 0; i < 4; i++) press(st, KEY_BACKSPACE);
    type(st, "NOCALL-D");
    press(st, 9);
    for (int i = 0; i < 2; i++) press(st, KEY_BACKSPACE);
    type(st, "qQdDnN");
    EXPECT_EQ(num_hosts, 2);
    EXPECT_EQ(st.shown, 0);
    EXPECT_STREQ(hosts[0].host, "node-node.local");
    EXPECT_STREQ(hosts[0].username, "NOCALL-D");
    EXPECT_STREQ(hosts[0].password, "qQdDnN");
}

TEST_F(HostEditor, CharactersBeyondAsciiAreTypedWholeAndCountByBytes) {
    // The locale belongs to the whole process, so the test sets it back to "C" at its end for the
    // tests that follow.
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    set_hosts(1);
    host_editor_begin(st);
    press(st, KEY_UP); // Name, 48 bytes at most
    for (int i = 0; i < 5; i++) press(st, KEY_BACKSPACE);
    // The literal is split before the "e" because a hex escape takes in every hex digit after it,
    // and "e" is one.
    type(st, "Gr\xc3\xbc\xc3\x9f"
             "e \xe2\x82\xac \xf0\x9f\x93\xa1");
    EXPECT_STREQ(hosts[0].path, "Gr\xc3\xbc\xc3\x9f"
                                "e \xe2\x82\xac \xf0\x9f\x93\xa1");
    // Backspace takes a whole character, all its bytes.
    press(st, KEY_BACKSPACE);
    EXPECT_STREQ(hosts[0].path, "Gr\xc3\xbc\xc3\x9f"
                                "e \xe2\x82\xac ");
    // These three take the space, the three-byte euro sign and the other space, which leaves the 7
    // bytes of the name.
    for (int i = 0; i < 3; i++) press(st, KEY_BACKSPACE);
    EXPECT_STREQ(hosts[0].path, "Gr\xc3\xbc\xc3\x9f"
                                "e");
    // Filled to 47 bytes, a two-byte character no longer fits and is not cut.
    while (strlen(st.buf[4]) < 47) press(st, 'x');
    type(st, "\xc3\xa9");
    EXPECT_EQ(strlen(hosts[0].path), 47u);
    press(st, 'y');
    EXPECT_EQ(strlen(hosts[0].path), 48u);
    setlocale(LC_ALL, "C");
}

// Each case is followed by a "z", which must be typed even when it breaks off an unfinished
// sequence. Nine cases give nine "z" after "node1", so a refused sequence may neither leave bytes
// behind nor swallow the next key.
TEST_F(HostEditor, ControlsAndBrokenBytesAreNotTyped) {
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    set_hosts(1);
    host_editor_begin(st);
    const char* const cases[] = {
        "\xc2\x85",     // NEL, a C1 control
        "\xe2\x80\xae", // right-to-left override
        "\xe2\x81\xa6", // left-to-right isolate
        "\xef\xbb\xbf", // zero width no-break space
        "\xe2\x80\x8b", // zero width space
        "\xc3",         // a lead byte cut off by ASCII...
        "\xa9",         // ...and a stray continuation byte
        "\xc0\xaf",     // an overlong slash
        "\x01\x02\x1f", // other control characters
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        type(st, c);
        press(st, 'z');
    }
    EXPECT_STREQ(hosts[0].host, "node1zzzzzzzzz");
    setlocale(LC_ALL, "C");
}

// After the reset the table is empty, so opening makes one blank entry and every field starts at
// length 0. The field is reached by pressing Tab as many times as its index, and the five keys
// beyond the limit must have no effect.
TEST_F(HostEditor, FieldsStopAtTheirTypingLimit) {
    struct Case {
        const char* name;
        int field;
        int typed_max;
    };
    const Case cases[] = {
        {"host", 0, 98}, {"port", 1, 8}, {"user", 2, 78}, {"pass", 3, 78}, {"name", 4, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client_reset_state();
        host_editor_begin(st);
        for (int i = 0; i < c.field; i++) press(st, 9);
        for (int i = 0; i < c.typed_max + 5; i++) press(st, 'x');
        EXPECT_EQ(strlen(st.buf[c.field]), static_cast<size_t>(c.typed_max));
    }
    // The last case was the name, so this checks that the limit holds in the table as well as in
    // the edit buffer.
    EXPECT_EQ(strlen(hosts[0].path), 48u);
}

// The typing limit for a host is 98, but a loaded text may have 99 characters. It must not be cut
// just by opening the entry or leaving the field. One Backspace brings it to 98, where "x" is
// still refused; only from 97 does "y" fit.
TEST_F(HostEditor, ALoadedTextOneLongerIsKeptAndGrowsOnlyWhenShortEnough) {
    set_hosts(1);
    memset(hosts[0].host, 'h', 99);
    hosts[0].host[99] = '\0';
    host_editor_begin(st);
    EXPECT_EQ(strlen(st.buf[0]), 99u);
    press(st, 'x');
    EXPECT_EQ(strlen(hosts[0].host), 99u);
    press(st, 9);
    press(st, KEY_UP); // storing keeps all 99
    EXPECT_EQ(strlen(hosts[0].host), 99u);
    press(st, KEY_BACKSPACE);
    press(st, 'x');
    EXPECT_EQ(strlen(hosts[0].host), 98u);
    press(st, KEY_BACKSPACE);
    press(st, 'y');
    EXPECT_EQ(std::string(hosts[0].host).back(), 'y');
    EXPECT_EQ(strlen(hosts[0].host), 98u);
}

// The five fields are numbered 0 to 4. Up from 0 goes to 4, and Tab from 4 goes back to 0.
TEST_F(HostEditor, FieldsWrapRound) {
    set_hosts(1);
    host_editor_begin(st);
    press(st, KEY_UP);
    EXPECT_EQ(st.field, 4);
    press(st, 9);
    EXPECT_EQ(st.field, 0);
    for (int i = 0; i < 4; i++) press(st, KEY_DOWN);
    EXPECT_EQ(st.field, 4);
}

// Moving to another entry puts the cursor back on field 0, while a page key at either end of the
// table changes neither entry nor field. That is why field is 1 after the refused keys and 0 after
// the first real move.
TEST_F(HostEditor, PagingBetweenEntries) {
    set_hosts(3);
    host_editor_begin(st);
    press(st, 9);
    press(st, KEY_PPAGE); // first entry: nothing, the field stays
    EXPECT_EQ(st.shown, 0);
    EXPECT_EQ(st.field, 1);
    press(st, KEY_NPAGE);
    EXPECT_EQ(st.shown, 1);
    EXPECT_EQ(st.field, 0);
    EXPECT_STREQ(st.buf[0], "node2");
    press(st, KEY_NPAGE);
    press(st, KEY_DOWN);
    press(st, KEY_NPAGE); // last entry
    EXPECT_EQ(st.shown, 2);
    EXPECT_EQ(st.field, 1);
    press(st, KEY_PPAGE);
    EXPECT_EQ(st.shown, 1);
}

// A new entry is added at the end and shown at once, with the cursor on its first field. With four
// entries the table is full, so another Ctrl+N must leave the count, the shown entry and its typed
// text as they were.
TEST_F(HostEditor, NewEntryUpToFour) {
    set_hosts(3);
    host_editor_begin(st);
    press(st, 9);
    press(st, 14); // Ctrl+N
    EXPECT_EQ(num_hosts, 4);
    EXPECT_EQ(st.shown, 3);
    EXPECT_EQ(st.field, 0);
    EXPECT_STREQ(st.buf[0], "");
    type(st, "fourth");
    press(st, 14); // the fifth is refused
    EXPECT_EQ(num_hosts, 4);
    EXPECT_EQ(st.shown, 3);
    EXPECT_STREQ(hosts[3].host, "fourth");
}

// The shown index stays the same, so the entry that followed moves into view. Only when the last
// one goes is there nothing to follow, and the index steps back, here from 3 to 2.
TEST_F(HostEditor, DeleteMovesLaterEntriesDown) {
    struct Case {
        const char* name;
        int shown;
        int expect_shown;
        const char* expect_hosts[3];
    };
    const Case cases[] = {
        {"second of four", 1, 1, {"node1", "node3", "node4"}},
        {"fourth of four", 3, 2, {"node1", "node2", "node3"}},
        {"first of four", 0, 0, {"node2", "node3", "node4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case removes an entry, so the table is filled again every time.
        set_hosts(4);
        host_editor_begin(st);
        for (int i = 0; i < c.shown; i++) press(st, KEY_NPAGE);
        press(st, 9); // the current field stays after the delete
        press(st, 4); // Ctrl+D
        EXPECT_EQ(num_hosts, 3);
        EXPECT_EQ(st.shown, c.expect_shown);
        EXPECT_EQ(st.field, 1);
        for (int i = 0; i < 3; i++) EXPECT_STREQ(hosts[i].host, c.expect_hosts[i]);
    }
}

// The typed text has made the first entry "node1zz". After the delete the buffers must be loaded
// again from the table, or the next store would write that text over "node2", which now sits at
// index 0.
TEST_F(HostEditor, EditsOfADeletedEntryAreNotStoredElsewhere) {
    set_hosts(2);
    host_editor_begin(st);
    type(st, "zz");
    press(st, 4);
    EXPECT_STREQ(hosts[0].host, "node2");
    EXPECT_STREQ(st.buf[0], "node2");
}

TEST_F(HostEditor, SaveAndCancelKeys) {
    set_hosts(1);
    // Line feed, carriage return, the keypad's Enter and F1 all save. The editor is opened again
    // before each key, so that none depends on the state the previous one left.
    for (int key : {10, 13, KEY_ENTER, KEY_F(1)}) {
        host_editor_begin(st);
        EXPECT_EQ(host_editor_key(st, key), editor_action::save) << key;
    }
    host_editor_begin(st);
    EXPECT_EQ(host_editor_key(st, 27), editor_action::cancel);
}

TEST_F(HostEditor, OtherKeysAreIgnored) {
    set_hosts(1);
    host_editor_begin(st);
    // Bytes from 128 up are included because they could begin or continue a character: 200 is a
    // UTF-8 lead byte, but 255 can never follow it, so nothing gets typed.
    for (int key : {0, 1, 7, 31, 128, 200, 255, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_F(2), KEY_DC})
        press(st, key);
    EXPECT_STREQ(hosts[0].host, "node1");
    EXPECT_EQ(st.field, 0);
}

// current_host is an index, so it has to move with its entry. Deleting "node2" at index 1 shifts
// "node3" from 2 to 1, and current_host goes with it; deleting "node4" behind it or adding an
// entry changes nothing. The refusal flag lasts only until the next key, here a page key.
TEST_F(HostEditor, CurrentHostFollowsTheConnectedHostAcrossDeletes) {
    set_hosts(4);
    current_host = 2;
    connected = 1;
    host_editor_begin(st);
    EXPECT_EQ(st.shown, 2);
    press(st, 4); // the connected host's own entry stays
    EXPECT_EQ(num_hosts, 4);
    EXPECT_TRUE(st.delete_refused);
    press(st, KEY_PPAGE);
    EXPECT_FALSE(st.delete_refused);
    press(st, 4); // an entry before it
    EXPECT_EQ(num_hosts, 3);
    EXPECT_EQ(current_host, 1);
    EXPECT_STREQ(hosts[current_host].host, "node3");
    press(st, KEY_NPAGE);
    press(st, KEY_NPAGE);
    press(st, 4); // an entry after it
    EXPECT_EQ(current_host, 1);
    EXPECT_STREQ(hosts[current_host].host, "node3");
    press(st, 14);
    EXPECT_EQ(current_host, 1);
}

// Without a connection the entry may be deleted. Index 1 then no longer exists, so current_host
// becomes -1 and does not fall to the remaining host.
TEST_F(HostEditor, DeletingTheLastConnectedHostWhileDisconnectedForgetsIt) {
    set_hosts(2);
    current_host = 1;
    host_editor_begin(st);
    press(st, 4);
    EXPECT_EQ(num_hosts, 1);
    EXPECT_EQ(current_host, -1);
}

// The current field shows its last 52 columns, so 53 characters start at 1 and 98 start at 46. Any
// other field shows its beginning, from 0 up to at most 52.
TEST(FieldView, FollowsTheEndOfTheCurrentField) {
    struct Case {
        int len;
        bool current;
        int expect;
    };
    const Case cases[] = {{0, true, 0},   {51, true, 0},  {52, true, 0},  {53, true, 1},
                          {98, true, 46}, {99, true, 47}, {98, false, 0}, {99, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        const std::string text(static_cast<size_t>(c.len), 'x');
        const field_view v = field_view_of(text, false, c.current, FIELD_VIEW_COLS);
        EXPECT_EQ(v.start, static_cast<size_t>(c.expect));
        EXPECT_EQ(v.end, c.current ? text.size() : std::min<size_t>(text.size(), 52));
        EXPECT_EQ(v.cols, std::min(c.len, 52));
    }
}

// A view is cut between characters and counts columns, not bytes: a wide
// character takes two, a masked one a single asterisk.
TEST(FieldView, CountsColumnsOfWholeCharacters) {
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    struct Case {
        const char* name;
        std::string text;
        bool masked;
        bool current;
        int width;
        size_t start, end;
        int cols;
    };
    const std::string umlauts = "\xc3\xbc\xc3\xbc\xc3\xbc";          // three of 2 bytes, 1 column
    const std::string wide = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"; // three of 3 bytes, 2 columns
    // start and end are byte offsets, cols is screen columns. Three wide characters need 6
    // columns; in a width of 5 only two fit, so the view starts at byte 3 and fills 4 columns,
    // without half a character in the fifth. Masked, the same characters take one column each, so
    // a width of 2 again shows the last two.
    const Case cases[] = {
        {"umlauts fit", umlauts, false, true, 3, 0, 6, 3},
        {"umlauts, the end of the current field", umlauts, false, true, 2, 2, 6, 2},
        {"umlauts, the start of another field", umlauts, false, false, 2, 0, 4, 2},
        {"wide, an odd width leaves a column", wide, false, true, 5, 3, 9, 4},
        {"wide, from the start", wide, false, false, 5, 0, 6, 4},
        {"wide and masked", wide, true, true, 2, 3, 9, 2},
        {"a stray byte is one column",
         "a\xff"
         "b",
         false, true, 3, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const field_view v = field_view_of(c.text, c.masked, c.current, c.width);
        EXPECT_EQ(v.start, c.start);
        EXPECT_EQ(v.end, c.end);
        EXPECT_EQ(v.cols, c.cols);
    }
    setlocale(LC_ALL, "C");
}

} // namespace
