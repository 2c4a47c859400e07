// The real ZAVDorlink against a node that accepts and stops reading, while a
// person pastes long lines into the entry one by one: the send queue fills,
// a line that does not fit is refused with a message box and stays in the
// entry, the window keeps answering, and closing it ends the program at once.
// When the node reads again it gets the login, the command and whole lines in
// the order they were taken, never a cut one.
#include "clipboard_owner.h"
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

const std::string Login = "n0call\rpw\rZAVDorlink\r";
const std::string Command = "\\\\\\\\0 0 0 0 0 0\r";

// What the paste is made of: lines of 65,000 bytes (the entry holds at most
// 65,535 characters), each its number, a colon and the same long body, so
// that a cut or a swap shows. Lines are offered until one is refused: the
// 1 MiB send queue and the socket buffers to the node fill after a few MB.
// At most about 10 MB are offered.
constexpr std::size_t LineSize = 65'000;
constexpr std::size_t PrefixSize = 4;
constexpr std::size_t BodySize = LineSize - PrefixSize;
constexpr std::size_t MostOffered = 10'000'000;
// Lines that fill the send queue of 1 MiB.
constexpr int QueueLines = static_cast<int>((1u << 20) / (LineSize + 1));

std::string line_body() {
    std::string body(BodySize, ' ');
    for (std::size_t i = 0; i < BodySize; ++i)
        body[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    return body;
}

std::string line_prefix(int i) {
    char p[8];
    std::snprintf(p, sizeof p, "%03d:", i);
    return p;
}

class StalledNode : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(node.port(), 0);
        app = std::make_unique<zav_app>(
            settings_with_host(std::to_string(node.port()), "", "n0call", "pw"));
        ASSERT_TRUE(app->ok());
        clipboard = std::make_unique<clipboard_owner>(app->x().name());
        app->type_line(""); // Enter in the empty entry connects
        ASSERT_TRUE(node.accept_client());
        ASSERT_TRUE(app->wait_title(ConnectedTitle));
    }

    // Copies line i, selects what the entry holds (a refused line stays
    // there), pastes over it and presses Enter once the paste has arrived.
    bool offer_line(int i) {
        if (!clipboard->own(line_prefix(i) + body)) return false;
        std::string w = std::to_string(app->main_window());
        run_command({"xdotool", "windowfocus", "--sync", w, "key", "ctrl+a", "ctrl+v"},
                    app->x().name());
        if (!clipboard->serve_paste()) return false;
        run_command({"xdotool", "key", "Return"}, app->x().name());
        return true;
    }

    // Offers lines until the refusal box is open (at most about 10 MB), and
    // one line more, pasted over the refused one in the entry and refused in
    // turn; returns how many were offered. The box is looked for before each
    // line, so another line may come between. The last one stays in the entry.
    int offer_until_refused() {
        int lines = 0;
        bool refused = false;
        for (std::size_t offered = 0; offered < MostOffered; offered += LineSize + 1, ++lines) {
            if (refused) break;
            refused = app->x().dialog_open(app->program().pid());
            if (!offer_line(lines)) {
                ADD_FAILURE() << "line " << lines << " was never pasted";
                break;
            }
        }
        return lines;
    }

    // The window has handled everything given to it before: a menu opens and closes.
    bool menu_answers() {
        auto items = app->open(bar_entry::monitor, 6);
        if (items.size() < 6) return false;
        // Escape, not a click beside: the entry keeps the focus.
        press_key(app->x(), app->main_window(), "Escape");
        return app->wait_menus_closed();
    }

    // Reads `bytes` more, as a node that has come back to life (bounded).
    void read_more(std::size_t bytes) {
        const std::size_t want = node.received().size() + bytes;
        wait_until([&] { return node.received().size() >= want; });
    }

    bool refusal_box_open() {
        return app->x().wait_dialog(app->program().pid(), "ZAVDorlink", 10s) != 0;
    }

    // Accepts one client with a small receive buffer and reads only when the test says so.
    fake_node node{4096};
    std::unique_ptr<zav_app> app;
    std::unique_ptr<clipboard_owner> clipboard;
    const std::string body = line_body();
};

// The stream a node reads, after the login and the command, split at CR:
// every piece must be a whole offered line, their numbers rising.
::testing::AssertionResult whole_lines_in_order(const std::string& stream, const std::string& body,
                                                std::vector<int>& numbers) {
    if (stream.compare(0, Login.size() + Command.size(), Login + Command) != 0)
        return ::testing::AssertionFailure()
               << "the stream does not open with the login and the command: "
               << stream.substr(0, 80);
    std::size_t at = Login.size() + Command.size();
    while (at < stream.size()) {
        std::size_t cr = stream.find('\r', at);
        if (cr == std::string::npos)
            return ::testing::AssertionFailure() << "unended piece at byte " << at;
        std::string_view piece(stream.data() + at, cr - at);
        int n = -1;
        if (piece.size() != LineSize || piece[PrefixSize - 1] != ':' ||
            std::sscanf(std::string(piece.substr(0, PrefixSize - 1)).c_str(), "%d", &n) != 1 ||
            piece.substr(PrefixSize) != body)
            return ::testing::AssertionFailure()
                   << "a cut or foreign line of " << piece.size() << " bytes at byte " << at << ": "
                   << piece.substr(0, 20);
        if (!numbers.empty() && n <= numbers.back())
            return ::testing::AssertionFailure()
                   << "line " << n << " came after line " << numbers.back();
        numbers.push_back(n);
        at = cr + 1;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(StalledNode, PastingPastTheSendQueueIsRefusedWithABoxAndTheWindowStillClosesAtOnce) {
    int lines = offer_until_refused();
    // The queue took its 1 MiB before it refused.
    ASSERT_GT(lines, QueueLines);
    ASSERT_TRUE(refusal_box_open()) << lines << " lines offered";
    ASSERT_TRUE(app->shot("stalled_node_refusal"));
    EXPECT_TRUE(menu_answers());
    // The poll still takes in what the node sends while its own sending waits.
    ASSERT_TRUE(node.send("still there\r"));
    EXPECT_TRUE(wait_until([&] { return node.client_receive_queue() == 0; }));
    EXPECT_EQ(app->title(), ConnectedTitle);

    app->close_window();
    EXPECT_EQ(app->wait_exit(1s), 0) << "the program did not end within a second of the close";
}

TEST_F(StalledNode, WhenTheNodeReadsAgainItGetsWholeLinesInOrderAndTheRefusedLineLater) {
    int lines = offer_until_refused();
    ASSERT_GT(lines, QueueLines);
    ASSERT_TRUE(refusal_box_open()) << lines << " lines offered";
    ASSERT_TRUE(menu_answers());
    // The refused last line is still in the entry: once the node reads, Enter sends it.
    // The box goes with its OK; Enter is tried again for as long as the queue has no room.
    unsigned long box = app->x().wait_dialog(app->program().pid(), "ZAVDorlink");
    press_key(app->x(), box, "Return");
    ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
    bool sent = false;
    for (int attempt = 0; attempt < 40 && !sent; ++attempt) {
        // A line's worth read makes room in the queue for the refused one; a
        // refused Enter means that at least that much is still queued.
        read_more(LineSize + 1);
        press_key(app->x(), app->main_window(), "Return");
        ASSERT_TRUE(menu_answers());
        if (app->x().dialog_open(app->program().pid())) {
            unsigned long again = app->x().wait_dialog(app->program().pid(), "ZAVDorlink");
            press_key(app->x(), again, "Return");
            ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
        } else {
            sent = true;
        }
    }
    ASSERT_TRUE(sent) << "the refused line was never taken once the node read";
    // A short last line marks the end of what was sent.
    type_text(app->x(), app->main_window(), "END");
    press_key(app->x(), app->main_window(), "Return");
    ASSERT_TRUE(wait_until(
        [&] {
            const std::string& r = node.received();
            return r.size() >= 4 && r.compare(r.size() - 4, 4, "END\r") == 0;
        },
        60s));
    std::string stream = node.received();
    stream.resize(stream.size() - 4);
    std::vector<int> numbers;
    ASSERT_TRUE(whole_lines_in_order(stream, body, numbers));
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers.front(), 0);
    EXPECT_EQ(numbers.back(), lines - 1);
    EXPECT_LT(numbers.size(), static_cast<std::size_t>(lines)) << "no line was refused";

    app->close_window();
    EXPECT_EQ(app->wait_exit(1s), 0);
}
