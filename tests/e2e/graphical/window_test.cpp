// The real ZAVDorlink window under a private X server: where it opens and how
// big, the entry's limit, what closing it prints and saves, and its icon.
#include "fake_node.h"
#include "zav_app.h"
#include "zav_steps.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace {

// Connects with Enter in the empty entry, types `line` and returns what the node got after the
// login.
std::string typed_line_at_node(zav_app& app, fake_node& node, const std::string& line) {
    app.type_line("");
    // Each failed step returns its own phrase. None of them ends in the carriage return both
    // callers expect, so their comparison fails and prints the step that went wrong.
    if (!node.accept_client()) return "no connection";
    if (!node.wait_received("ZAVDorlink\r")) return "no login";
    if (!app.wait_title(ConnectedTitle)) return "no title";
    // The login has carriage returns of its own. If it were kept, the wait for "\r" below would be
    // met at once, before the typed line had arrived.
    node.clear_received();
    app.type_line(line);
    if (!node.wait_received("\r")) return "nothing typed arrived";
    return node.received();
}

bool make_png(const std::string& path) {
    // A new pixbuf's memory is not cleared, so it is filled before saving; the last byte of the
    // colour, ff, makes it opaque.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
    gdk_pixbuf_fill(p, 0x2060c0ff);
    bool ok = gdk_pixbuf_save(p, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(p);
    return ok;
}

} // namespace

TEST(Window, FirstStartOpensAtTheOriginInItsNaturalSizeAndSavesWhenClosed) {
    zav_app app;
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.title(), "ZAVDorlink");
    // Nothing on standard output at start: it lands in the session's log.
    EXPECT_EQ(app.program().out(), "");
    // Measured while the window is still open, since the printed size and the saved position are
    // both compared with it after the program has ended.
    x_rect g = app.x().geometry(app.main_window());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    // Two panes of 500 x 100 with their borders, the menu bar and the entry.
    EXPECT_GE(g.w, 500);
    EXPECT_LT(g.w, 560);
    // The two panes take 200 of the height, which leaves from 30 to 129 for everything else.
    EXPECT_GE(g.h, 230);
    EXPECT_LT(g.h, 330);
    app.shot("first_start");

    app.close_window();
    ASSERT_EQ(app.wait_exit(), 0);
    std::string size = std::to_string(g.w) + " " + std::to_string(g.h) + "\n";
    // The size is printed twice: a window of 520 by 260 gives "520 260" on two lines after the
    // delete message.
    EXPECT_EQ(app.program().out(), "delete event occurred\n" + size + size);
    // The settings can hold a host's password, so only the owner may read or write the file.
    EXPECT_EQ(file_mode(app.settings_path()), 0600);
    EXPECT_NE(app.settings().find("\nPosition=0,0," + std::to_string(g.w) + "," +
                                  std::to_string(g.h) + "\nScrollwin=0,0\n"),
              std::string::npos)
        << app.settings();
}

TEST(Window, SavedPositionGivesPlaceSizeAndAnEntryOfAHundredCharacters) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port()), "Position=100,200,650,400\n"));
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.program().out(), "");
    x_rect g = app.x().geometry(app.main_window());
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 200);
    EXPECT_EQ(g.w, 650);
    EXPECT_EQ(g.h, 400);
    // The entry drops the last 20 of the 120 characters, and Enter still sends the 100 it kept.
    EXPECT_EQ(typed_line_at_node(app, node, std::string(120, 'k')), std::string(100, 'k') + "\r");
}

TEST(Window, WithoutASavedWidthTheEntryHasNoLimit) {
    fake_node node;
    ASSERT_TRUE(node.ok());
    zav_app app(settings_with_host(std::to_string(node.port())));
    ASSERT_TRUE(app.ok());
    // 150 characters go well past the 100 allowed when a width is saved, so a limit applied here
    // would cut the line.
    EXPECT_EQ(typed_line_at_node(app, node, std::string(150, 'n')), std::string(150, 'n') + "\r");
}

TEST(Window, MovingAndResizingThenClosingSavesTheNewPlaceAndSize) {
    zav_app app("[Session 1]\nPosition=100,200,650,400\n");
    ASSERT_TRUE(app.ok());
    std::string id = std::to_string(app.main_window());
    run_command({"xdotool", "windowmove", "--sync", id, "150", "160"}, app.x().name());
    run_command({"xdotool", "windowsize", "--sync", id, "700", "450"}, app.x().name());
    // All four values differ from the starting ones. Waiting for them together keeps the close
    // from overtaking the move or the resize.
    ASSERT_TRUE(wait_until([&] {
        x_rect g = app.x().geometry(app.main_window());
        return g.x == 150 && g.y == 160 && g.w == 700 && g.h == 450;
    }));
    app.close_window();
    ASSERT_EQ(app.wait_exit(), 0);
    EXPECT_EQ(app.program().out(), "delete event occurred\n700 450\n700 450\n");
    EXPECT_NE(app.settings().find("\nPosition=150,160,700,450\n"), std::string::npos)
        << app.settings();
    EXPECT_NE(app.settings().find("\nScrollwin=0,0\n"), std::string::npos) << app.settings();
}

TEST(Window, ResizingAloneAndEndingTheProcessSavesNothing) {
    const std::string before = "[Session 1]\nPosition=100,200,650,400\n";
    zav_app app(before);
    ASSERT_TRUE(app.ok());
    run_command(
        {"xdotool", "windowsize", "--sync", std::to_string(app.main_window()), "720", "480"},
        app.x().name());
    // The resize must have happened first, or an unchanged file would prove nothing.
    ASSERT_TRUE(wait_until([&] { return app.x().geometry(app.main_window()).w == 720; }));
    // The process ends without its window being closed, so the delete message is never printed and
    // the settings stay exactly as written.
    app.program().stop();
    EXPECT_EQ(app.settings(), before);
    EXPECT_EQ(app.program().out().find("delete event"), std::string::npos);
}

TEST(Window, IconIsSetWhenItsFileExists) {
    temp_dir cwd;
    // The icon is named without a directory, so it has to be in the program's working directory
    // before the start.
    ASSERT_TRUE(make_png(cwd.file("scratch-zavicon.png")));
    zav_app app("", SCRATCH_ICON_BINARY, cwd.path());
    ASSERT_TRUE(app.ok());
    EXPECT_TRUE(app.x().has_icon(app.main_window()));
    EXPECT_EQ(app.program().err().find("scratch-zavicon.png"), std::string::npos)
        << app.program().err();
}

TEST(Window, MissingIconIsReportedOnStandardErrorAndTheWindowOpensWithoutOne) {
    temp_dir cwd;
    zav_app app("", SCRATCH_ICON_BINARY, cwd.path());
    ASSERT_TRUE(app.ok());
    EXPECT_FALSE(app.x().has_icon(app.main_window()));
    // The escapes are the UTF-8 bytes of curly quotes. A hex escape takes in every hex digit that
    // follows, so a file name starting with a to f or a digit would need the string split there.
    EXPECT_NE(
        app.program().err().find(
            "Failed to open file \xe2\x80\x9cscratch-zavicon.png\xe2\x80\x9d: No such file or "
            "directory\n"),
        std::string::npos)
        << app.program().err();
}
