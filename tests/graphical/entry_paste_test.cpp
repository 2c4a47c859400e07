// Text given to the input entry at once: the pieces it is cut into, the
// message of a cut, the toolkit's own bound that the cutting follows, and a
// real entry that sends what it cannot hold as lines while connected and
// keeps what fits otherwise.
#include "connection.h"
#include "entry.h"
#include "entry_paste.h"
#include "graphical_state.h"
#include "gtk_display.h"
#include "paste_split.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

gtk_display* const display_env = add_gtk_display();

const std::string E_ACUTE = "\xc3\xa9"; // two bytes, one character

std::string repeat(const std::string& s, std::size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
}

} // namespace

TEST(PasteSplit, PiecesKeepToTheCharacterLimitAndTheToolkitsByteBound) {
    struct Case {
        const char* name;
        std::string text;
        int max_chars;
        std::size_t piece;
        bool holds;
    } cases[] = {
        {"short text, no limit", "hello", 0, 5, true},
        {"at the character limit", std::string(100, 'a'), 100, 100, true},
        {"one over the character limit", std::string(101, 'a'), 100, 100, false},
        {"characters, not bytes, count for the limit", repeat(E_ACUTE, 150), 100, 200, false},
        {"at the byte bound", std::string(EntryTextBytes, 'a'), 0, EntryTextBytes, true},
        {"70,000 bytes without a limit", std::string(70'000, 'a'), 0, EntryTextBytes, false},
        // 32,767 two-byte characters are 65,534 bytes: the next one would not fit.
        {"two-byte characters at the byte bound", repeat(E_ACUTE, 40'000), 0, 65'534, false},
        {"a character is never cut at the bound", "a" + repeat(E_ACUTE, 40'000), 0, 65'533, false},
        {"the byte bound holds under a character limit", std::string(70'000, 'a'), 69'000,
         EntryTextBytes, false},
        {"empty", "", 76, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry_piece(c.text, c.max_chars), c.piece);
        EXPECT_EQ(entry_holds(c.text, c.max_chars), c.holds);
    }
}

TEST(PasteSplit, TheCutMessageNamesTheLimitWithItsThousandsApart) {
    struct Case {
        int max_chars;
        const char* message;
    } cases[] = {
        {0, "Pasted text cut to 65,535 characters"},
        {76, "Pasted text cut to 76 characters"},
        {100, "Pasted text cut to 100 characters"},
        {5041, "Pasted text cut to 5,041 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_chars);
        char out[CutMessageSize];
        format_cut_message(out, c.max_chars);
        EXPECT_STREQ(out, c.message);
    }
}

// The bound the pieces follow is the toolkit's: an entry without a limit of
// its own takes 65,534 bytes of a longer text and no more.
TEST(PasteSplit, TheToolkitsEntryHoldsExactlyTheByteBound) {
    GtkWidget* e = gtk_entry_new();
    g_object_ref_sink(e);
    std::string text(70'000, 'a');
    gint pos = 0;
    gtk_editable_insert_text(GTK_EDITABLE(e), text.data(), static_cast<gint>(text.size()), &pos);
    EXPECT_EQ(std::strlen(gtk_entry_get_text(GTK_ENTRY(e))), EntryTextBytes);
    gtk_widget_destroy(e);
    g_object_unref(e);
}

// A real entry with the handler, and the session socket one end of a socket pair.
class EntryPaste : public GraphicalState {
  protected:
    void SetUp() override {
        GraphicalState::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        int room = 1 << 20;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        e = gtk_entry_new();
        g_object_ref_sink(e);
        g_signal_connect(e, "insert-text", G_CALLBACK(entry_insert_text),
                         const_cast<paste_hooks*>(&EntryPasteHooks));
    }
    void TearDown() override {
        gtk_widget_destroy(e);
        g_object_unref(e);
        sock = -1; // the test's own socket, closed below
        Connected = SocketActive = 0;
        close(fds[0]);
        close(fds[1]);
        zav_reset_all();
    }
    void connect() {
        sock = fds[0];
        Connected = SocketActive = 1;
    }
    // Inserts `text` at `pos` as a paste does; returns the cursor afterwards.
    int paste(const std::string& text, int pos) {
        gtk_editable_set_position(GTK_EDITABLE(e), pos);
        gtk_editable_insert_text(GTK_EDITABLE(e), text.data(), static_cast<gint>(text.size()),
                                 &pos);
        return pos;
    }
    std::string at_node() {
        std::string got;
        char buf[65536];
        ssize_t n;
        while ((n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0)
            got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    std::string entry_text() { return gtk_entry_get_text(GTK_ENTRY(e)); }

    int fds[2] = {-1, -1};
    GtkWidget* e = nullptr;
};

TEST_F(EntryPaste, WhatTheEntryCannotHoldGoesToTheNodeAsLinesAndTheRestStays) {
    connect();
    std::string text;
    for (int i = 0; text.size() < 70'000; ++i) text += std::to_string(i % 10);
    text.resize(70'000);
    int cursor = paste(text, 0);
    EXPECT_EQ(at_node(), text.substr(0, EntryTextBytes) + "\r");
    EXPECT_EQ(entry_text(), text.substr(EntryTextBytes));
    EXPECT_EQ(cursor, 70'000 - static_cast<int>(EntryTextBytes));
}

TEST_F(EntryPaste, UnderASavedWidthsLimitThePiecesAreThatManyCharacters) {
    connect();
    gtk_entry_set_max_length(GTK_ENTRY(e), 100);
    gint pos = 0;
    gtk_editable_insert_text(GTK_EDITABLE(e), "typed: ", 7, &pos);
    // 250 characters of two bytes after the 7 typed ones, and the cursor at the end.
    int cursor = paste(repeat(E_ACUTE, 250), 7);
    std::string first = "typed: " + repeat(E_ACUTE, 93), second = repeat(E_ACUTE, 100);
    EXPECT_EQ(at_node(), first + "\r" + second + "\r");
    EXPECT_EQ(entry_text(), repeat(E_ACUTE, 57));
    EXPECT_EQ(cursor, 57);
}

TEST_F(EntryPaste, TextAfterTheCursorFollowsThePasteAndTypingIsLeftToTheEntry) {
    connect();
    gtk_entry_set_max_length(GTK_ENTRY(e), 10);
    gint pos = 0;
    gtk_editable_insert_text(GTK_EDITABLE(e), "abcdef", 6, &pos);
    int cursor = paste("0123456789", 3); // abc0123456789def
    EXPECT_EQ(at_node(), "abc0123456\r");
    EXPECT_EQ(entry_text(), "789def");
    EXPECT_EQ(cursor, 3); // after the 9
    // One character into a full entry is refused by the entry, and nothing is sent.
    paste("wxyz", 6);
    EXPECT_EQ(at_node(), "");
    EXPECT_EQ(entry_text(), "789defwxyz");
    paste("!", 10);
    EXPECT_EQ(entry_text(), "789defwxyz");
    EXPECT_EQ(at_node(), "");
}

TEST_F(EntryPaste, WithoutAConnectionTheEntryKeepsWhatFitsAndNothingIsSent) {
    gtk_entry_set_max_length(GTK_ENTRY(e), 100);
    paste(std::string(250, 'x'), 0);
    EXPECT_EQ(entry_text(), std::string(100, 'x'));
    EXPECT_EQ(at_node(), "");
}
