// The real dorlink and the simulated node with an operator's comforts: the
// highlight of the user name and the words of Highlight=, the bell and
// "N new" for one that comes while the pane is scrolled back, macros on
// keys, a text file sent into a node that reads slowly, a draft written in
// an editor, and the time before each line after a redraw.
#include "simnode_process.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tmux_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string PROMPT = "SIMNOD:Q0SIM-2}";
const std::string LOGIN =
    std::string("q8sim\rsecret\rZAVDorlink\r") + "\\\\\\\\ffff 1 1 0 1 1 0 1\r";

class Operator : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(home_dir.path().empty());
        home = home_dir.path();
        runtime = home + "/run";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }
    void TearDown() override {
        screen.reset();
        if (node) node->stop();
    }
    // Starts the node (with `node_args`) and dorlink connected to it, with
    // `session_keys` in "[Session 1]" and `env` added.
    void start(const std::string& session_keys, const std::vector<std::string>& node_args = {},
               std::vector<std::string> env = {}, bool connect = true) {
        std::vector<std::string> args{"--account", "q8sim:secret",   "--interval",
                                      "3600000",   "--prompt-delay", "5000"};
        args.insert(args.end(), node_args.begin(), node_args.end());
        node = std::make_unique<simnode_process>(SIMNODE_BINARY, args);
        ASSERT_TRUE(node->ok());
        const std::string ini = "[Session 1]\n" + session_keys +
                                "\n[Host1]\nHost=127.0.0.1\nPort=" + node->port_text() +
                                "\nUserName=q8sim\nPassword=secret\nPath=SimNode\n";
        ASSERT_TRUE(write_file(home + "/.ZAVDorlink.ini", ini));
        env.push_back("HOME=" + home);
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        screen = std::make_unique<tmux_screen>(
            std::string(DORLINK_BINARY) + (connect ? " -c 0" : ""), 80, 24, env);
        if (!connect) {
            ASSERT_TRUE(screen->wait_for("Ctrl+A=Menu")) << screen->text();
            return;
        }
        ASSERT_TRUE(screen->wait_for("Connected to SimNode")) << screen->text();
        ASSERT_TRUE(screen->wait_for(PROMPT)) << screen->text();
        ASSERT_TRUE(node->wait_recorded(LOGIN));
    }
    // The row that holds `text` in the output pane (rows 10 to 18), or -1.
    int out_row(const std::string& text) {
        const std::vector<std::string> r = screen->rows();
        for (int i = 18; i >= 10; i--)
            if (r[i].find(text) != std::string::npos) return i;
        return -1;
    }
    bool wait_out_row(const std::string& text, int& row) {
        return screen->wait_until([&] { return (row = out_row(text)) >= 0; });
    }
    // What the node got after the login.
    std::string sent() {
        const std::string r = node->recorded();
        return r.size() >= LOGIN.size() ? r.substr(LOGIN.size()) : "";
    }
    temp_dir home_dir{"dorlink-operator"};
    std::string home, runtime;
    std::unique_ptr<simnode_process> node;
    std::unique_ptr<tmux_screen> screen;
};

} // namespace

TEST_F(Operator, NodeLineWithTheUserNameOrAWordIsReversedButTheOwnEchoIsNot) {
    start("Highlight=net, QX9ZZ");
    tmux_screen& s = *screen;
    struct Case {
        const char* typed;
        bool highlighted;
    };
    const Case cases[] = {
        {"calling q8sim-3 now", true}, // the user name, with an SSID
        {"the NET tonight", true},
        {"cabinet network", false},
        {"from qx9zz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        s.type(c.typed);
        s.keys({"Enter"});
        int echo = -1, own = -1;
        ASSERT_TRUE(wait_out_row(std::string("Echo: ") + c.typed, echo)) << s.text();
        own = out_row(std::string("> ") + c.typed);
        ASSERT_NE(own, -1) << s.text();
        s.rows();
        EXPECT_EQ(s.style_at(echo, 0).reverse, c.highlighted);
        EXPECT_EQ(s.style_at(echo, 10).reverse, c.highlighted);
        // The line keeps its own colour under the highlight.
        EXPECT_EQ(s.style_at(echo, 0).fg, 7);
        EXPECT_FALSE(s.style_at(own, 0).reverse);
    }
    EXPECT_FALSE(s.bell_rung()) << "every line came in view";
}

TEST_F(Operator, HighlightWhileScrolledBackRingsAndCountsUntilLiveAgain) {
    start("Highlight=net");
    tmux_screen& s = *screen;
    s.keys({"PPage"});
    ASSERT_TRUE(s.wait_for(" Output [scrolled"));
    EXPECT_FALSE(s.bell_rung());
    s.type("ping net");
    s.keys({"Enter"});
    ASSERT_TRUE(node->wait_recorded("ping net\r"));
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).find(" | 1 new | ") != std::string::npos; }))
        << s.row(0);
    EXPECT_TRUE(s.wait_until([&] { return s.bell_rung(); }));
    // A line that is no highlight is not counted.
    s.type("plain words");
    s.keys({"Enter"});
    ASSERT_TRUE(node->wait_recorded("plain words\r"));
    s.settle();
    EXPECT_NE(s.row(0).find(" | 1 new | "), std::string::npos) << s.row(0);
    s.type("net again");
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).find(" | 2 new | ") != std::string::npos; }))
        << s.row(0);
    s.keys({"NPage", "NPage", "NPage"});
    ASSERT_TRUE(s.wait_until([&] { return s.row(0).find(" new ") == std::string::npos; }))
        << s.row(0);
    int row = -1;
    ASSERT_TRUE(wait_out_row("Echo: net again", row));
    EXPECT_TRUE(s.style_at(row, 0).reverse);
}

TEST_F(Operator, MacroKeysSendTheirLinesAsTyped) {
    start("Macro1=de %CALL\\nsecond line\nMacro3=third %%\nMacro10=ten");
    tmux_screen& s = *screen;
    s.keys({"C-a", "1"});
    ASSERT_TRUE(node->wait_recorded("de q8sim\rsecond line\r")) << sent();
    ASSERT_TRUE(s.wait_for("> second line"));
    s.keys({"F3"});
    ASSERT_TRUE(node->wait_recorded("second line\rthird %\r")) << sent();
    s.keys({"C-a", "0"});
    ASSERT_TRUE(node->wait_recorded("third %\rten\r")) << sent();
    // The node's echoes of the lines sent so far come after it has read them:
    // on a loaded machine they could otherwise push the notice below out of
    // the output pane before it is seen.
    ASSERT_TRUE(s.wait_for("Echo: ten")) << s.text();
    s.keys({"C-a", "2"});
    ASSERT_TRUE(s.wait_for("Macro 2 is empty")) << s.text();
    EXPECT_EQ(sent(), "de q8sim\rsecond line\rthird %\rten\r");
    // Not added to the history: Up brings back nothing.
    s.keys({"Up"});
    s.settle();
    EXPECT_EQ(s.row(20), ">");
}

TEST_F(Operator, FileSentIntoASlowNodeArrivesWholeInOrderWithCrLineEnds) {
    start("", {"--read-rate", "40000"});
    tmux_screen& s = *screen;
    // About 50 kB: numbered lines, LF and CR LF ends, and blank lines.
    std::string text, expected;
    for (int i = 0; i < 1100; i++) {
        std::string line =
            i % 100 == 7 ? "" : "line " + std::to_string(i) + " of a long bulletin for the club";
        text += line + (i % 3 == 0 ? "\r\n" : "\n");
        expected += line + "\r";
    }
    ASSERT_GT(text.size(), 40000u);
    const std::string file = home + "/bulletin.txt";
    ASSERT_TRUE(write_file(file, text));
    s.keys({"C-a", "u"});
    ASSERT_TRUE(s.wait_for("Send file:"));
    s.type(home + "/bull");
    s.keys({"Tab"});
    ASSERT_TRUE(s.wait_for("bulletin.txt"));
    s.keys({"Enter"});
    ASSERT_TRUE(node->wait_recorded_size(LOGIN.size() + expected.size(), 60s)) << sent().size();
    EXPECT_EQ(sent(), expected);
    ASSERT_TRUE(s.wait_for("Echo: line 1099 of", 20s)) << s.text();
    EXPECT_EQ(s.text().find("Send queue full"), std::string::npos);
    EXPECT_EQ(s.text().find("stopped"), std::string::npos);
}

TEST_F(Operator, FileThatCannotBeSentSaysWhy) {
    start("");
    tmux_screen& s = *screen;
    const std::string file = home + "/binary.dat";
    ASSERT_TRUE(write_file(file, std::string("a\0b\n", 4)));
    s.keys({"C-a", "u"});
    ASSERT_TRUE(s.wait_for("Send file:"));
    s.type(file);
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("Not sent: binary.dat: it holds NUL bytes.")) << s.text();
    EXPECT_EQ(sent(), "");
}

TEST_F(Operator, DraftWrittenInTheEditorIsSentAndRemoved) {
    const std::string editor = home + "/editor.sh";
    ASSERT_TRUE(write_file(editor, "#!/bin/sh\nprintf 'first line\\nsecond line\\n' > \"$1\"\n"));
    ASSERT_EQ(chmod(editor.c_str(), 0700), 0);
    start("", {}, {"EDITOR=" + editor, "VISUAL="});
    tmux_screen& s = *screen;
    s.keys({"C-a", "e"});
    ASSERT_TRUE(s.wait_for("Send 2 lines? (y/n)")) << s.text();
    // The screen is back as it was behind the question.
    EXPECT_NE(s.text().find(" Input "), std::string::npos);
    EXPECT_EQ(dir_entries(runtime).size(), 1u);
    s.keys({"y"});
    ASSERT_TRUE(node->wait_recorded("first line\rsecond line\r")) << sent();
    ASSERT_TRUE(s.wait_for("Echo: second line"));
    EXPECT_TRUE(dir_entries(runtime).empty());
}

TEST_F(Operator, EmptyDraftAndDraftWithoutConnection) {
    const std::string editor = home + "/editor.sh";
    // An editor that writes two lines the second time only.
    ASSERT_TRUE(write_file(editor, "#!/bin/sh\nif [ -e \"$HOME/once\" ]; then printf 'a\\nb\\n' > "
                                   "\"$1\"; fi\n: > \"$HOME/once\"\n"));
    ASSERT_EQ(chmod(editor.c_str(), 0700), 0);
    start("", {}, {"EDITOR=" + editor, "VISUAL="}, false);
    tmux_screen& s = *screen;
    s.keys({"C-a", "e"});
    ASSERT_TRUE(s.wait_for("Nothing to send.")) << s.text();
    EXPECT_TRUE(dir_entries(runtime).empty());
    s.keys({"C-a", "e"});
    ASSERT_TRUE(s.wait_for("Not connected: draft kept in")) << s.text();
    const std::vector<std::string> kept = dir_entries(runtime);
    ASSERT_EQ(kept.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat((runtime + "/" + kept[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(runtime + "/" + kept[0]), "a\nb\n");
}

TEST_F(Operator, TimesStayWithTheirLinesAfterARedrawAndAreNotSearched) {
    start("Timestamps=1", {"--interval", "200"});
    tmux_screen& s = *screen;
    ASSERT_TRUE(s.wait_until([&] { return !s.row(2).empty(); })) << s.text();
    s.type("hello");
    s.keys({"Enter"});
    int row = -1;
    ASSERT_TRUE(wait_out_row("Echo: hello", row));
    const std::regex stamped("^[0-2][0-9]:[0-5][0-9] .*");
    std::vector<std::string> before = s.rows();
    for (int i = 10; i <= row; i++) EXPECT_TRUE(std::regex_match(before[i], stamped)) << before[i];
    // The monitor pane's lines have their times too.
    EXPECT_TRUE(std::regex_match(before[1], stamped)) << s.text();
    // A layout change draws both panes again from their lines.
    s.resize(81, 24);
    s.settle();
    s.resize(80, 24);
    s.settle();
    const std::vector<std::string> after = s.rows();
    for (int i = 10; i <= row; i++) EXPECT_EQ(after[i], before[i]);
    // Paging back shows the same times.
    s.keys({"PPage"});
    ASSERT_TRUE(s.wait_for(" Output [scrolled"));
    s.keys({"NPage"});
    s.settle();
    EXPECT_EQ(s.rows()[row], before[row]);
    // The time is not text to search: the stamp of the newest line is not found.
    const std::string stamp = before[row].substr(0, 5);
    s.keys({"C-a", "s"});
    ASSERT_TRUE(s.wait_for("Search:"));
    s.type(stamp);
    s.keys({"Enter"});
    ASSERT_TRUE(s.wait_for("Not found: " + stamp)) << s.text();
}
