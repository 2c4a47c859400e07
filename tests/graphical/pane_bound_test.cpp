// The panes keep their newest 10,000 lines: the 10,001st line drops the first,
// the colour tags of the others and the held partial line stay as they were;
// and the start-up hint, which no log holds.
#include "graphical_state.h"
#include "gtk_display.h"
#include "menubar.h"
#include "pane_log.h"
#include "pane_window.h"
#include "panes.h"
#include "settings.h"
#include "window.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

gtk_display* const display_env = add_gtk_display();

// The two panes in a window, as the program builds them.
class Panes : public GraphicalState {
  protected:
    void SetUp() override {
        GraphicalState::SetUp();
        window = pane_window_new();
    }
    void TearDown() override {
        gtk_widget_destroy(window);
        window = nullptr;
        GraphicalState::TearDown();
    }
};

std::string line_text(GtkTextBuffer* b, int n) {
    GtkTextIter s, e;
    gtk_text_buffer_get_iter_at_line(b, &s, n);
    e = s;
    if (!gtk_text_iter_ends_line(&e)) gtk_text_iter_forward_to_line_end(&e);
    gchar* t = gtk_text_buffer_get_text(b, &s, &e, TRUE);
    std::string r = t;
    g_free(t);
    return r;
}

// The colour tag covering line `n`'s first character, -1 for none.
int line_tag(GtkTextBuffer* b, GtkTextTag** tags, int n) {
    GtkTextIter s;
    gtk_text_buffer_get_iter_at_line(b, &s, n);
    GSList* on = gtk_text_iter_get_tags(&s);
    int found = -1;
    for (int i = 0; on && i < ColourTagCount; ++i)
        if (tags[i] == on->data) found = i;
    g_slist_free(on);
    return found;
}

} // namespace

TEST_F(Panes, TheTenThousandAndFirstLineDropsTheFirstKeepingTagsAndTheHeldLine) {
    // Every third line in red (code 91, tag 81).
    for (int i = 0; i < MaxPaneLines; ++i)
        write_mon((i % 3 == 0 ? "\x1b\x5b" : "") + std::string("mon ") + std::to_string(i) + "\r");
    write_mon("held part");
    EXPECT_EQ(gtk_text_buffer_get_line_count(text) - 1, MaxPaneLines);
    EXPECT_EQ(line_text(text, 0), "mon 0");

    write_mon(" and its end\r");
    EXPECT_EQ(gtk_text_buffer_get_line_count(text) - 1, MaxPaneLines);
    EXPECT_EQ(line_text(text, 0), "mon 1");
    EXPECT_EQ(line_tag(text, tagm, 0), -1);
    EXPECT_EQ(line_text(text, 2), "mon 3");
    EXPECT_EQ(line_tag(text, tagm, 2), 81);
    EXPECT_EQ(line_text(text, MaxPaneLines - 1), "held part and its end");

    // A line held while the pane drops lines is still whole when its CR comes.
    write_mon("waiting");
    for (int i = 0; i < 50; ++i) write_out("out " + std::to_string(i) + "\r");
    write_mon(" line\r");
    EXPECT_EQ(line_text(text, MaxPaneLines - 1), "waiting line");
    EXPECT_EQ(line_text(text, 0), "mon 2");
}

TEST_F(Panes, TheOutputPaneKeepsItsNewestLinesToo) {
    for (int i = 0; i < MaxPaneLines + 250; ++i) write_out("out " + std::to_string(i) + "\r");
    EXPECT_EQ(gtk_text_buffer_get_line_count(text2) - 1, MaxPaneLines);
    EXPECT_EQ(line_text(text2, 0), "out 250");
    EXPECT_EQ(line_text(text2, MaxPaneLines - 1), "out 10249");
}

TEST_F(Panes, TheHintNamesTheCurrentHostAndGoesWithTheFirstText) {
    ShowHint();
    EXPECT_EQ(line_text(text2, 0), "No host yet: Setup > TCP Hosts to add one.");
    std::strcpy(Host[1], "127.0.0.1");
    std::strcpy(Port[1], "8011");
    CurrentHost = 1;
    ShowHint();
    EXPECT_EQ(line_text(text2, 0), "Press Enter to connect to 127.0.0.1:8011.");
    EXPECT_EQ(gtk_text_buffer_get_line_count(text2), 2);

    // No log holds it.
    temp_dir dir;
    ASSERT_TRUE(write_pane_text(text2, dir.file("out.txt").c_str()));
    EXPECT_EQ(read_file(dir.file("out.txt")), "");

    write_out("node text\r");
    EXPECT_FALSE(HintShowing());
    EXPECT_EQ(line_text(text2, 0), "node text");
    ShowHint(); // a pane with text gets no hint
    EXPECT_EQ(line_text(text2, 0), "node text");
}

TEST(HostLabels, HostPortAndUserOrEmpty) {
    struct Case {
        const char *host, *port, *user, *label;
    } cases[] = {
        {"127.0.0.1", "8011", "n0call", "127.0.0.1:8011 (n0call)"},
        {"127.0.0.1", "8012", "", "127.0.0.1:8012"},
        {"::1", "telnet", "n0call", "[::1]:telnet (n0call)"},
        {"", "8011", "n0call", "(empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char label[HostLabelSize];
        format_host_label(label, c.host, c.port, c.user);
        EXPECT_STREQ(label, c.label);
    }
}

// The setting Scrollback, shared with dorlink, sets the bound of both panes.
TEST_F(Panes, ScrollbackSetsTheBoundOfBothPanes) {
    const struct {
        std::int32_t scrollback;
        int bound;
    } cases[] = {{0, MaxPaneLines}, {150, 150}, {20000, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrollback);
        Scrollback = c.scrollback;
        EXPECT_EQ(PaneLineBound(), c.bound);
    }
    Scrollback = 150;
    for (int i = 0; i < 400; ++i) {
        write_out("out " + std::to_string(i) + "\r");
        write_mon("mon " + std::to_string(i) + "\r");
    }
    EXPECT_EQ(gtk_text_buffer_get_line_count(text2) - 1, 150);
    EXPECT_EQ(line_text(text2, 0), "out 250");
    EXPECT_EQ(line_text(text2, 149), "out 399");
    EXPECT_EQ(gtk_text_buffer_get_line_count(text) - 1, 150);
    EXPECT_EQ(line_text(text, 0), "mon 250");
}
