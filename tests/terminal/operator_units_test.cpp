// dorlink's pieces of the operator's comforts without a terminal: the bell
// and the count of highlighted lines out of view, the macro keys and the
// Macros editor, the file name completion, and the editor's command and the
// draft's folder and mode.
#include "../support/temp_dir.h"
#include "../support/terminal_state.h"
#include "../support/test_files.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compose.h"
#include "connection.h"
#include "file_prompt.h"
#include "highlights.h"
#include "input.h"
#include "keys.h"
#include "macros.h"
#include "panes.h"
#include "settings.h"

namespace {

using OperatorUnits = terminal_state_test;

// A bell is asked for by highlights_unseen, not by a match, which is why the first take after the
// two matches finds none. "net" matches as a whole word only, so "network" does not count.
TEST_F(OperatorUnits, BellRingsOnceForLinesInQuickSuccessionAndCountsEachLine) {
    highlights_configure("net", "N0CALL");
    EXPECT_TRUE(highlights_match("the net"));
    EXPECT_FALSE(highlights_match("the network"));
    EXPECT_FALSE(highlights_take_bell());
    highlights_unseen(0);
    highlights_unseen(0);
    // The argument tells the panes apart: 0 is the output pane, 1 the other one. Several lines
    // noted before the next take still give a single bell.
    highlights_unseen(1);
    EXPECT_TRUE(highlights_take_bell());
    EXPECT_FALSE(highlights_take_bell()) << "asked once";
    highlights_unseen(1);
    EXPECT_FALSE(highlights_take_bell()) << "within 10 s of the last bell";
    // The two numbers are the panes' scroll offsets. Two lines noted for each pane give 4 while
    // both are scrolled back. At offset 0 a pane's share is cleared, which leaves 2 and then 0.
    EXPECT_EQ(highlights_new_count(5, 3), 4);
    // The output pane live again: its lines no longer count.
    EXPECT_EQ(highlights_new_count(0, 3), 2);
    EXPECT_EQ(highlights_new_count(0, 0), 0);
    highlights_reset();
    // The reset also drops the configured words, so text that matched above no longer does.
    EXPECT_FALSE(highlights_match("the net"));
}

// Both lookups return 0 for a key that stands for no macro. In the menu the digit 0 means macro
// 10, since 0 itself is taken as "none". Outside it only F2 to F9 reach a macro, so F1 and F10
// must give 0.
TEST_F(OperatorUnits, MacroKeys) {
    const std::pair<int, int> menu[] = {{'1', 1}, {'9', 9}, {'0', 10}, {'a', 0}, {KEY_F(2), 0}};
    for (const auto& [key, n] : menu) EXPECT_EQ(macro_for_menu_key(key), n) << key;
    const std::pair<int, int> function[] = {
        {KEY_F(1), 0}, {KEY_F(2), 2}, {KEY_F(9), 9}, {KEY_F(10), 0}, {'2', 0}};
    for (const auto& [key, n] : function) EXPECT_EQ(macro_for_function_key(key), n) << key;
}

TEST_F(OperatorUnits, AMacroWhoseWriteFailsIsNotCalledTooBigForTheQueue) {
    // The node went away: the write fails while the session still counts
    // as connected (the read that follows ends it).
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // Closing the peer end makes a write to sv[0] fail at once, without a network or a timeout.
    close(sv[1]);
    sock = sv[0];
    connected = 1;
    // The setting holds a backslash and an n, not a line end, so this macro has two lines to send.
    ASSERT_TRUE(session_keys_take(shared_keys, "Macro1", "first\\nsecond"));
    send_macro(1);
    // Only the wrong explanation is ruled out here; the wording of any other message is left open.
    EXPECT_EQ(std::string(newest_pane_text(pane_id::output)).find("Send queue full"),
              std::string::npos);
}

TEST_F(OperatorUnits, MacrosEditorEditsTheEscapedTextAndStoresItUnescaped) {
    session_keys_take(shared_keys, "Macro2", "one\\ntwo");
    macros_editor_state st;
    macros_editor_begin(st);
    EXPECT_STREQ(st.buf[1], "one\\ntwo");
    EXPECT_EQ(macros_editor_key(st, KEY_DOWN), macros_action::stay);
    EXPECT_EQ(st.current, 1);
    // Starting from one\ntwo, three backspaces take away "two", and the four keys add x\ny. The
    // backslash and the n are typed as two ordinary characters.
    for (int key :
         {KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, int{'x'}, int{'\\'}, int{'n'}, int{'y'}})
        EXPECT_EQ(macros_editor_key(st, key), macros_action::stay);
    EXPECT_STREQ(st.buf[1], "one\\nx\\ny");
    EXPECT_EQ(macros_editor_key(st, KEY_UP), macros_action::stay);
    // The first KEY_UP goes from row 1 to row 0, the second from row 0 round to the last row.
    EXPECT_EQ(macros_editor_key(st, KEY_UP), macros_action::stay);
    EXPECT_EQ(st.current, MACRO_COUNT - 1) << "wraps";
    EXPECT_EQ(macros_editor_key(st, 'z'), macros_action::stay);
    EXPECT_EQ(macros_editor_key(st, 21), macros_action::stay); // Ctrl+U empties
    EXPECT_STREQ(st.buf[MACRO_COUNT - 1], "");
    // The editor only reports which action was chosen. The caller stores or drops the state, so
    // the same state can go on to be saved below.
    EXPECT_EQ(macros_editor_key(st, KEY_ESC), macros_action::cancel);
    EXPECT_EQ(session_macro(shared_keys, 2), "one\ntwo") << "nothing stored yet";
    EXPECT_EQ(macros_editor_key(st, KEY_F(1)), macros_action::save);
    macros_editor_store(st);
    // session_macro counts from 1 and returns real line ends, while st.buf counts from 0 and holds
    // the escaped text: buf[1] is macro 2.
    EXPECT_EQ(session_macro(shared_keys, 2), "one\nx\ny");
}

TEST_F(OperatorUnits, MacroTextIsCutBeforeItOutgrowsTheSetting) {
    macros_editor_state st;
    macros_editor_begin(st);
    // Typing twice the size of the setting shows that surplus keys are ignored. The text must end
    // at MACRO_BYTES - 2 characters or fewer.
    for (size_t i = 0; i < 2 * MACRO_BYTES; i++) (void)macros_editor_key(st, 'a');
    EXPECT_LT(strlen(st.buf[0]), MACRO_BYTES - 1);
}

TEST_F(OperatorUnits, FileNamesCompleteAsFarAsTheMatchesAgree) {
    temp_dir dir{"dorlink-complete"};
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(write_file(dir.path() + "/bulletin-one.txt", "x"));
    ASSERT_TRUE(write_file(dir.path() + "/bulletin-two.txt", "x"));
    ASSERT_TRUE(write_file(dir.path() + "/.hidden", "x"));
    ASSERT_EQ(mkdir((dir.path() + "/drafts").c_str(), 0700), 0);
    struct Case {
        const char* typed;
        const char* completed;
        int matches;
    };
    // The return value counts the matches, and the name grows only by what they share. "/bu" fits
    // both bulletins, so it stops at the hyphen. A folder gains a slash so that typing can go on
    // inside it. "/" has three visible matches with nothing in common and stays as typed.
    const Case cases[] = {
        {"/bu", "/bulletin-", 2}, {"/bulletin-o", "/bulletin-one.txt", 1},
        {"/dr", "/drafts/", 1},   {"/x", "/x", 0},
        {"/.h", "/.hidden", 1},   {"/", "/", 3}, // hidden names only when asked for with a dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char name[FILE_PROMPT_BYTES];
        // The buffer is both input and result, so it is filled afresh for each case with the full
        // path.
        snprintf(name, sizeof name, "%s%s", dir.path().c_str(), c.typed);
        EXPECT_EQ(complete_file_name(name, sizeof name), c.matches);
        EXPECT_EQ(std::string(name), dir.path() + c.completed);
    }
}

TEST_F(OperatorUnits, EditorCommandAndDraftFolder) {
    // The first name that is neither null nor empty wins. Failing both, the folder list is
    // searched for "editor", and "vi" is the last resort, also when there is no list.
    EXPECT_STREQ(editor_command("vis", "ed", "/nowhere"), "vis");
    EXPECT_STREQ(editor_command("", "ed", "/nowhere"), "ed");
    EXPECT_STREQ(editor_command(nullptr, nullptr, "/nowhere"), "vi");
    EXPECT_STREQ(editor_command(nullptr, "", nullptr), "vi");
    temp_dir dir{"dorlink-draft"};
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(write_file(dir.path() + "/editor", "#!/bin/sh\n"));
    ASSERT_EQ(chmod((dir.path() + "/editor").c_str(), 0700), 0);
    // The list is split at colons, and a folder that lacks the program is passed over.
    EXPECT_STREQ(editor_command(nullptr, nullptr, ("/nowhere:" + dir.path()).c_str()), "editor");

    const std::string file = dir.path() + "/plain";
    ASSERT_TRUE(write_file(file, "x"));
    EXPECT_EQ(std::string(draft_folder(dir.path().c_str(), "/tmp")), dir.path());
    EXPECT_STREQ(draft_folder(file.c_str(), "/tmp"), "/tmp") << "a file is no folder";
    // With no usable folder in either argument, the result is still /tmp, never null or empty.
    EXPECT_STREQ(draft_folder("", nullptr), "/tmp");
    char path[4096];
    ASSERT_TRUE(make_draft(dir.path().c_str(), path, sizeof path));
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    // A draft may hold private text, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::string(path).rfind(dir.path() + "/dorlink-draft-", 0), 0u);
    // A missing folder makes the call fail; the draft is not put somewhere else instead.
    EXPECT_FALSE(make_draft((dir.path() + "/none").c_str(), path, sizeof path));
}

} // namespace
