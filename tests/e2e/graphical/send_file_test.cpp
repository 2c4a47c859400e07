// The real ZAVDorlink sending a text file and a composed draft: the file's
// lines go out with CR ends whatever its own were, every line once and in
// order into a node that reads slowly, without a refusal; a long file is fed
// only while the send queue is under half full, its progress in the title,
// and Stop Sending ends it after a whole line; a file with NUL bytes is refused.
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

enum MacrosListItem : std::size_t { SendFileItem = 13, ComposeItem, StopItem };
inline constexpr std::size_t MacrosListItems = StopItem + 1;

// Chooses the file `name` of the program's folder (HOME) in the "Send Text
// File" chooser from the Macros list. On a
// loaded machine the chooser can miss keys typed while its location entry is
// still appearing, and then stays open on a name that does not exist: it is
// closed and the whole step tried again (three tries at most, each bounded).
bool choose_file(zav_app& app, const std::string& name) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        auto items = app.open(bar_entry::macros, MacrosListItems);
        if (items.size() != MacrosListItems) {
            app.click_beside_menus();
            continue;
        }
        app.click_item(items, SendFileItem);
        unsigned long chooser = app.x().wait_dialog(app.program().pid(), "Send Text File");
        if (!chooser) continue;
        // The location entry first, so that the path is typed into it whole.
        press_key(app.x(), chooser, "ctrl+l");
        type_text(app.x(), chooser, name);
        press_key(app.x(), chooser, "Return");
        auto gone = [&] {
            return app.x().wait_dialog(app.program().pid(), "Send Text File", 0s) == 0;
        };
        if (wait_until(gone, 5s)) return true;
        app.shot("send_file_chooser_try_" + std::to_string(attempt));
        press_key(app.x(), chooser, "Escape");
        wait_until(gone);
    }
    return false;
}

// Line i of a file: its number and a body, `size` bytes without its end.
std::string numbered_line(int i, std::size_t size) {
    char head[16];
    std::snprintf(head, sizeof head, "%06d ", i);
    std::string line = head;
    while (line.size() < size) line += "the quick brown fox jumps over the lazy dog ";
    line.resize(size);
    return line;
}

// The file long.txt of 10,000 lines of 99 bytes (1,000,000 bytes with their
// LF, under 1 MiB) sent again and again into a node that does not read, until
// a send waits for room in the send queue: the socket's buffers take a few MB
// before the queue keeps what it is given. Returns how many sends it took, or
// 0 when none waited.
int send_until_waiting(zav_app& app) {
    std::string file;
    for (int i = 0; i < 10'000; ++i) file += numbered_line(i, 99) + "\n";
    if (!write_file(app.home().file("long.txt"), file)) return 0;
    for (int sends = 1; sends <= 12; ++sends) {
        if (!choose_file(app, "long.txt")) return 0;
        // A menu opened and closed: the window has handled the choice and
        // shows the send's progress if it has not ended at once.
        if (app.open(bar_entry::macros, MacrosListItems).size() != MacrosListItems) return 0;
        press_key(app.x(), app.main_window(), "Escape");
        if (!app.wait_menus_closed()) return 0;
        // Taken whole by the buffers, a send ends soon; one that waits
        // does not end while the node does not read.
        if (!app.wait_title(ConnectedTitle, 3s)) return sends;
    }
    return 0;
}

} // namespace

TEST(SendFile, FiftyKilobytesIntoASlowNodeArriveWholeOnceAndInOrderWithCrEnds) {
    fake_node node{4096};
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\n"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    // About 50 kB: LF, CR LF and lone CR ends mixed, an empty line, and no end at the last.
    std::string file, expect;
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 800; ++i) {
        std::string line = i == 400 ? "" : numbered_line(i, 60);
        file += line + (i == 799 ? "" : ends[i % 3]);
        expect += line + "\r";
    }
    ASSERT_GT(file.size(), 48'000u);
    const std::string path = app.home().file("bulletin.txt");
    ASSERT_TRUE(write_file(path, file));
    ASSERT_TRUE(choose_file(app, path.substr(path.rfind('/') + 1)));
    // The node reads in small bites as they come.
    ASSERT_TRUE(wait_until([&] { return node.received().size() >= expect.size(); }, 60s))
        << node.received().size() << " of " << expect.size();
    EXPECT_EQ(node.received(), expect);
    EXPECT_FALSE(app.x().dialog_open(app.program().pid())) << "a box opened";
    EXPECT_TRUE(app.wait_title(ConnectedTitle)) << app.title();
}

TEST(SendFile, ALongFileWaitsForRoomWithItsProgressAndStopsAfterAWholeLine) {
    fake_node node{4096};
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\n"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    // The node does not read: the file is sent until a send waits.
    int sends = send_until_waiting(app);
    ASSERT_GT(sends, 0) << "no send waited: " << app.title();
    // Its progress stands in the title, part of the file handed over.
    const std::string prefix = ConnectedTitle + " - Sending long.txt: ";
    const std::string title = app.title();
    ASSERT_TRUE(title.starts_with(prefix)) << title;
    ASSERT_TRUE(app.shot("send_file_progress"));
    auto items = app.open(bar_entry::macros, MacrosListItems);
    ASSERT_EQ(items.size(), MacrosListItems);
    app.click_item(items, StopItem);
    int handed = 0;
    ASSERT_EQ(std::sscanf(title.c_str() + prefix.size(), "%d", &handed), 1) << title;
    EXPECT_GT(handed, 0);
    EXPECT_LT(handed, 10'000);
    EXPECT_TRUE(title.ends_with(" of 10000 lines")) << title;
    EXPECT_TRUE(app.wait_title(ConnectedTitle)) << app.title();
    ASSERT_TRUE(app.wait_menus_closed());

    // What was handed over still goes, whole lines in order, and nothing after.
    app.type_line("END");
    ASSERT_TRUE(wait_until([&] { return node.received().ends_with("END\r"); }, 30s))
        << node.received().size();
    std::string got = node.received();
    got.resize(got.size() - 4);
    ASSERT_EQ(got.size() % 100, 0u) << "a cut line";
    const int lines = static_cast<int>(got.size() / 100);
    const int last = lines - (sends - 1) * 10'000;
    EXPECT_GE(last, handed);
    EXPECT_LT(last, 10'000);
    for (int i = 0; i < lines; ++i)
        ASSERT_EQ(got.compare(static_cast<std::size_t>(i) * 100, 100,
                              numbered_line(i % 10'000, 99) + "\r"),
                  0)
            << "line " << i;
    EXPECT_FALSE(app.x().dialog_open(app.program().pid())) << "a box opened";
}

TEST(SendFile, AFileWithANulByteIsRefusedAndAComposedDraftIsSentAsAFileIs) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\n"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    const std::string path = app.home().file("binary.txt");
    ASSERT_TRUE(write_file(path, std::string("one\ntw\0o\n", 9)));
    ASSERT_TRUE(choose_file(app, path.substr(path.rfind('/') + 1)));
    unsigned long box = app.x().wait_dialog(app.program().pid(), "ZAVDorlink");
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(app.shot("send_file_refused"));
    press_key(app.x(), box, "Return");
    ASSERT_TRUE(wait_until([&] { return !app.x().dialog_open(app.program().pid()); }));

    auto items = app.open(bar_entry::macros, MacrosListItems);
    ASSERT_EQ(items.size(), MacrosListItems);
    app.click_item(items, ComposeItem);
    unsigned long compose = app.x().wait_dialog(app.program().pid(), "Compose");
    ASSERT_NE(compose, 0u);
    type_text(app.x(), compose, "SP QB0ZZZ");
    press_key(app.x(), compose, "Return");
    press_key(app.x(), compose, "Return");
    type_text(app.x(), compose, "73");
    ASSERT_TRUE(app.shot("compose_dialog"));
    press_key(app.x(), compose, "alt+s");
    ASSERT_TRUE(node.wait_received("73\r"));
    EXPECT_EQ(node.received(), "SP QB0ZZZ\r\r73\r");
}

TEST(SendFile, TheSessionsEndStopsASendThatWaitsAndTheNextSessionGetsNoneOfIt) {
    fake_node node{4096};
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=0,0,800,600\n"));
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(connect_by_enter(app, node));
    ASSERT_GT(send_until_waiting(app), 0) << "no send waited: " << app.title();
    // Disconnect twice: the second step closes at once.
    press_key(app.x(), app.main_window(), "ctrl+d");
    press_key(app.x(), app.main_window(), "ctrl+d");
    EXPECT_TRUE(wait_until([&] {
        return app.title() == DisconnectedAtOnceTitle || app.title() == DisconnectedByReceiveTitle;
    })) << app.title();
    ASSERT_TRUE(node.wait_client_closed());
    node.close_client();
    ASSERT_TRUE(connect_by_enter(app, node));
    app.type_line("END");
    ASSERT_TRUE(node.wait_received("END\r"));
    EXPECT_EQ(node.received(), "END\r");
    EXPECT_EQ(app.title(), ConnectedTitle);
}
