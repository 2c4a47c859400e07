// A line typed at the node's password prompt: recognised from the node's
// newest text, sent as typed, but echoed and logged as asterisks and kept out
// of the history. The node is the far end of a socket pair.
#include "../support/terminal_state.h"
#include "connection.h"
#include "input.h"
#include "main_loop.h"
#include "pane_rings.h"
#include "panes.h"
#include "session_log.h"
#include "stream_split.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <curses.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using PasswordPrompt = terminal_state_test;

TEST_F(PasswordPrompt, RecognisedAtTheEndOfTheNodesText) {
    struct Case {
        const char* name;
        std::string text;
        bool prompt;
    };
    const Case cases[] = {
        {"lower case", "password:", true},
        {"any letter case", "PassWord:", true},
        {"after other text", "N0CALL password:", true},
        {"trailing blanks", "Password:  \t ", true},
        {"colour codes around it", "\x1B\x01pass\x1B\x02word:\x1B\x03", true},
        {"a colour code whose index byte is a blank", "password:\x1B ", true},
        {"no colon", "password", false},
        {"text after the colon", "password: wrong", false},
        {"user prompt", "user:", false},
        {"the word elsewhere", "password: is needed", false},
        {"empty", "", false},
        {"blank before the colon", "password :", false},
        {"cut short", "ssword:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_password_prompt(c.text), c.prompt);
    }
}

TEST_F(PasswordPrompt, NewestTextIsTheHeldLineOrTheLastLineThatShowsAnything) {
    auto out = [](std::string_view s) { append_out(s.data(), static_cast<int32_t>(s.size()), 0); };
    auto newest = [] { return std::string(newest_pane_text(pane_id::output)); };
    // Nothing at all.
    EXPECT_EQ(newest(), "");
    out("user:\r");
    EXPECT_EQ(newest(), "user:");
    out("password:\r");
    EXPECT_EQ(newest(), "password:");
    // An empty line (CR LF) and a line of only a colour code are passed over,
    // and so is a held colour code.
    out("\n\x1B\x01\r");
    EXPECT_EQ(newest(), "password:");
    out("\x1B\x05");
    EXPECT_EQ(newest(), "password:");
    // Held text wins, even when the stored lines end in a prompt.
    out("\rWel");
    EXPECT_EQ(newest(), "Wel");
    // The ring wraps: the newest line is in a slot before the oldest one's.
    panes_reset();
    for (int32_t i = 0; i < pane_lines + 10; i++) out("line " + std::to_string(i) + "\r");
    out("Password: \r");
    ASSERT_EQ(pane_line_count(pane_id::output), pane_lines);
    EXPECT_EQ(newest(), "Password: ");
}

TEST_F(PasswordPrompt, MaskHasOneAsteriskPerCharacter) {
    char out[16];
    EXPECT_EQ(mask_text("s3cret", 6, out, sizeof out), 6);
    EXPECT_EQ(std::string(out, 6), "******");
    // "Grüße": five characters in seven bytes.
    EXPECT_EQ(mask_text("Gr\xC3\xBC\xC3\x9F"
                        "e",
                        7, out, sizeof out),
              5);
    EXPECT_EQ(mask_text("abcdef", 6, out, 3), 3);
}

// Connected to the far end of a socket pair, logging into an empty working
// directory of its own.
class AtThePrompt : public terminal_state_test {
  protected:
    void SetUp() override {
        terminal_state_test::SetUp();
        ASSERT_FALSE(dir.path().empty());
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        moved = true;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        sock = fds[0];
        connected = 1;
        open_log("node_23");
        ASSERT_EQ(logging, 1);
    }
    void TearDown() override {
        sock = -1; // the socket pair is the fixture's to close
        terminal_state_test::TearDown();
        close(fds[0]);
        close(fds[1]);
        if (moved) {
            EXPECT_EQ(chdir(old_cwd), 0);
        }
    }
    std::string log_text() {
        const std::vector<std::string> f = dir_entries(dir.path());
        if (f.size() != 1) return "(no single log)";
        return read_file(dir.file(f[0]));
    }
    // What the node has received so far.
    std::string at_node() {
        std::string s;
        char buf[1024];
        for (;;) {
            const ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            s.append(buf, static_cast<size_t>(n));
        }
        return s;
    }
    void from_node(const std::string& text) {
        zav_process(text.data(), static_cast<int>(text.size()));
    }
    static void type(const std::string& s) {
        for (unsigned char c : s) handle_key(c);
    }
    static std::string newest_line() { return line_text(newest_out_line()); }
    temp_dir dir{"dorlink-password"};
    int fds[2] = {-1, -1};
    char old_cwd[4096] = {};
    bool moved = false; // into dir
};

TEST_F(AtThePrompt, PasswordWasEchoedLoggedAndKeptInClear) {
    from_node("user:\r");
    type("n0call");
    EXPECT_FALSE(input_secret);
    handle_key('\r');
    from_node("password:\r\n");
    type("s3cret");
    EXPECT_TRUE(input_secret);
    handle_key('\r');
    EXPECT_FALSE(input_secret);
    // The node gets the bytes as typed.
    EXPECT_EQ(at_node(), "n0call\rs3cret\r");
    // The echo and the log get asterisks.
    EXPECT_EQ(newest_line(), "> ******");
    EXPECT_EQ(log_text(), "user:\rn0call\rpassword:\r\n******\r");
    // The history holds the user name only.
    EXPECT_EQ(hist_count, 1);
    handle_key(KEY_UP);
    EXPECT_EQ(std::string(input_buf, static_cast<size_t>(input_len)), "n0call");
    handle_key(KEY_UP);
    EXPECT_EQ(std::string(input_buf, static_cast<size_t>(input_len)), "n0call");
}

TEST_F(AtThePrompt, TheLineAfterThePasswordIsOrdinaryAgain) {
    from_node("Password: ");
    type("pw");
    handle_key('\n');
    // The echo goes on from the held prompt, as any text in the pane does.
    EXPECT_EQ(newest_line(), "Password: > **");
    // Before the node answers, the newest text is the echo: the next line is plain.
    type("abc");
    EXPECT_FALSE(input_secret);
    handle_key('\n');
    EXPECT_EQ(at_node(), "pw\rabc\r");
    EXPECT_EQ(newest_line(), "> abc");
    EXPECT_EQ(hist_count, 1);
    EXPECT_EQ(log_text(), "Password: **\rabc\r");
}

TEST_F(AtThePrompt, TextFromTheNodeWhileTypingDoesNotUnmask) {
    from_node("\x1B\x05PASSWORD:");
    type("se");
    from_node(" (timeout 60 s)\r");
    type("cret");
    EXPECT_TRUE(input_secret);
    handle_key('\r');
    EXPECT_EQ(at_node(), "secret\r");
    EXPECT_EQ(newest_line(), "> ******");
    EXPECT_EQ(hist_count, 0);
}

TEST_F(AtThePrompt, AnEmptyEnterKeepsThePromptsMask) {
    from_node("password:\r");
    handle_key('\r');
    type("x");
    EXPECT_TRUE(input_secret);
    handle_key('\r');
    EXPECT_EQ(at_node(), "x\r");
    EXPECT_EQ(hist_count, 0);
}

// The mask outlived its session: after a disconnect at the password prompt
// and a new connection, the new session's "user:" got asterisks.
TEST_F(AtThePrompt, ANewSessionStartsUnmaskedAndTheOldPromptsTypingIsDropped) {
    from_node("password:\r");
    type("s3");
    ASSERT_TRUE(input_secret);
    // The session ends: what is typed on stays hidden.
    connected = 0;
    type("c");
    EXPECT_TRUE(input_secret);
    // A new session: its own prompt decides.
    connected = 1;
    out_notice("Connected to SimNode\n", 0);
    from_node("user:\r");
    type("n0call");
    EXPECT_FALSE(input_secret);
    EXPECT_EQ(std::string(input_buf, static_cast<size_t>(input_len)), "n0call");
    handle_key('\r');
    EXPECT_EQ(at_node(), "n0call\r");
    EXPECT_EQ(newest_line(), "> n0call");
    EXPECT_EQ(log_text(), "password:\ruser:\rn0call\r");
    EXPECT_EQ(hist_count, 1);
}

TEST_F(AtThePrompt, WithoutAConnectionTheSecretLineIsNotStoredEither) {
    from_node("password:\r");
    connected = 0;
    type("s3cret");
    handle_key('\r');
    EXPECT_EQ(hist_count, 0);
    EXPECT_EQ(at_node(), "");
    EXPECT_EQ(newest_line(), "Not connected -- Ctrl+A to open menu.");
}

} // namespace
