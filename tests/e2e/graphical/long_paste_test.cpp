// The real ZAVDorlink given a paste longer than its entry holds (Ctrl+V of
// the CLIPBOARD): while connected, the node gets every byte, what did not fit
// the entry as lines at once and the rest with the next Enter; without a
// connection the entry keeps what fits and a message box says the text was
// cut. The same with the entry limited by a saved window width.
#include "clipboard_owner.h"
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gtest/gtest.h>

namespace {

// Text whose every cut shows: the digits of its positions, over and over.
std::string numbered_text(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) s += std::to_string(i) + ' ';
    s.resize(size);
    return s;
}

class LongPaste : public ::testing::Test {
  protected:
    void start(const std::string& extra = "") {
        ASSERT_TRUE(node.ok());
        app = std::make_unique<zav_app>(
            settings_with_host(std::to_string(node.port()), extra, "n0call", "pw"));
        ASSERT_TRUE(app->ok());
        clipboard = std::make_unique<clipboard_owner>(app->x().name());
    }
    // Copies `text` and pastes it into the entry with Ctrl+V; true once the
    // program has taken the text.
    bool paste(const std::string& text) {
        if (!clipboard->own(text)) return false;
        std::string w = std::to_string(app->main_window());
        run_command({"xdotool", "windowfocus", "--sync", w, "key", "ctrl+v"}, app->x().name());
        return clipboard->serve_paste();
    }
    fake_node node;
    std::unique_ptr<zav_app> app;
    std::unique_ptr<clipboard_owner> clipboard;
};

} // namespace

TEST_F(LongPaste, SeventyThousandCharactersReachTheNodeWholeAsTwoLines) {
    start();
    ASSERT_TRUE(connect_by_enter(*app, node));
    const std::string text = numbered_text(70'000);
    ASSERT_TRUE(paste(text));
    // What the entry could not hold goes at once; the rest waits for Enter.
    const std::string first = text.substr(0, 65'534) + "\r";
    ASSERT_TRUE(node.wait_received_size(first.size(), 20s));
    EXPECT_TRUE(node.received() == first) << node.received().size() << " bytes";
    app->type_line("");
    const std::string all = first + text.substr(65'534) + "\r";
    ASSERT_TRUE(node.wait_received_size(all.size(), 20s));
    EXPECT_TRUE(node.received() == all) << node.received().size() << " bytes";
    EXPECT_FALSE(app->x().dialog_open(app->program().pid()));
}

// A saved width of 650 limits the entry to 100 characters.
TEST_F(LongPaste, UnderASavedWidthThePasteGoesInLinesOfAHundredCharacters) {
    start("Position=0,0,650,400\n");
    ASSERT_TRUE(connect_by_enter(*app, node));
    const std::string text = numbered_text(250);
    ASSERT_TRUE(paste(text));
    const std::string lines = text.substr(0, 100) + "\r" + text.substr(100, 100) + "\r";
    ASSERT_TRUE(node.wait_received_size(lines.size()));
    app->type_line("");
    ASSERT_TRUE(node.wait_received_size(lines.size() + 51));
    EXPECT_EQ(node.received(), lines + text.substr(200) + "\r");
}

TEST_F(LongPaste, WithoutAConnectionTheCutIsToldAndWhatFitsIsSentLater) {
    start();
    const std::string text = numbered_text(70'000);
    ASSERT_TRUE(paste(text));
    unsigned long box = app->x().wait_dialog(app->program().pid(), "ZAVDorlink");
    ASSERT_NE(box, 0u) << "no box told of the cut";
    // The box's text, once it has been drawn, for a person to read.
    const std::string png = std::string(SCREENSHOT_DIR) + "/long_paste_cut.png";
    x_rect r = app->x().geometry(box);
    EXPECT_TRUE(wait_until([&] {
        return app->shot("long_paste_cut") &&
               count_pixels(png, r, [](const guchar* c) { return c[0] < 80 && c[1] < 80; }) > 200;
    }));
    press_key(app->x(), box, "Return");
    ASSERT_TRUE(wait_until([&] { return !app->x().dialog_open(app->program().pid()); }));
    // Connect from the menu, which leaves the entry as it is, and send it.
    auto hosts = app->open(bar_entry::connect, 6);
    ASSERT_EQ(hosts.size(), 6u);
    app->click_item(hosts, 0);
    ASSERT_TRUE(node.accept_client());
    ASSERT_TRUE(node.wait_received("ZAVDorlink\r"));
    ASSERT_TRUE(app->wait_title(ConnectedTitle));
    ASSERT_TRUE(wait_until([&] { return node.received().back() == '\r'; }));
    node.clear_received();
    app->type_line("");
    const std::string kept = text.substr(0, 65'534) + "\r";
    ASSERT_TRUE(node.wait_received_size(kept.size(), 20s));
    EXPECT_TRUE(node.received() == kept) << node.received().size() << " bytes";
}
