// The pane writers into real text buffers of real views, on a private X
// server: the text and the colour tag of every line, bells, scrolling, and the
// entry's echo.
#include "connection.h"
#include "entry.h"
#include "graphical_state.h"
#include "panes.h"
#include "settings.h"
#include "window.h"
#include "x_window.h"
#include "xvfb.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// One X server serves every test here. Display::SetUp fills the pointer before the first test and
// TearDown drops it after the last; the bell test also reads the display name from it to open a
// connection of its own.
std::unique_ptr<xvfb> server;

// GoogleTest runs this once around all tests. The order in SetUp matters: the server must be up
// and DISPLAY must name it before GTK initialises, because that is when GTK opens its display. A
// fatal failure here keeps the tests from running.
class Display : public ::testing::Environment {
  public:
    void SetUp() override {
        server = std::make_unique<xvfb>();
        ASSERT_TRUE(server->ok());
        setenv("DISPLAY", server->display().c_str(), 1);
        int argc = 0;
        ASSERT_TRUE(gtk_init_check(&argc, nullptr));
    }
    void TearDown() override { server.reset(); }
};

// GoogleTest owns and deletes the environment. The variable exists so that the registration runs
// during static initialisation, before the tests start.
const auto* display_env = ::testing::AddGlobalTestEnvironment(new Display);

// Lets the toolkit run until `done()` holds (bounded).
template <class F>
bool run_until(F done, std::chrono::milliseconds limit = 10s) {
    // Each poll first handles every pending GTK event without blocking and only then asks
    // `done()`, since layout and scrolling happen inside the main loop and would not advance while
    // the test merely waits.
    return wait_until(
        [&] {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            return done();
        },
        limit);
}

// The two panes in a window, as the program builds them.
class Panes : public GraphicalState {
  protected:
    // The colour tags come last because they belong to the buffers of the two panes, which must
    // exist by then.
    void SetUp() override {
        GraphicalState::SetUp();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* paned = gtk_vpaned_new();
        gtk_container_add(GTK_CONTAINER(window), paned);
        gtk_paned_add1(GTK_PANED(paned), create_monitor());
        gtk_paned_add2(GTK_PANED(paned), create_output());
        gtk_widget_show_all(window);
        create_colour_tags();
    }
    void TearDown() override {
        // Destroying the top-level window takes the panes inside it along; the global is then
        // cleared so that it does not keep pointing at a dead widget.
        gtk_widget_destroy(window);
        window = nullptr;
    }
};

// The defaulted comparison lets whole vectors of lines be compared in one expectation, and the
// stream operator makes a mismatch readable.
struct pane_line {
    std::string text;
    int tag; // index into the pane's tags, -1 for none, -2 for a mix
    bool operator==(const pane_line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const pane_line& l) {
    return os << "{\"" << l.text << "\", tag " << l.tag << "}";
}

int tag_index(GtkTextTag* t, GtkTextTag** tags) {
    for (int i = 0; i < ColourTagCount; ++i)
        if (tags[i] == t) return i;
    // A tag that is not in this pane's array, such as one of the other pane's, gives a value no
    // test expects, so the comparison fails instead of passing as "no tag".
    return -3;
}

// Every line of a buffer with the one tag that covers all of its characters;
// the newline after it must carry no tag. An LF from the node begins a line of
// the buffer as the newline after each pane line does.
std::vector<pane_line> lines_of(GtkTextBuffer* buffer, GtkTextTag** tags) {
    std::vector<pane_line> lines;
    int count = gtk_text_buffer_get_line_count(buffer);
    // A buffer has at least one line even when empty, so an empty pane gives an empty vector. With
    // "abcde" and its newline the count is 2 and one line is returned.
    for (int n = 0; n + 1 < count; ++n) { // the last line is the empty one after the newline
        GtkTextIter start, end;
        gtk_text_buffer_get_iter_at_line(buffer, &start, n);
        end = start;
        // On an empty line the iterator is already at the line's end, and moving forward would
        // carry it to the end of the next line.
        if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
        gchar* t = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
        pane_line line{t, -1};
        g_free(t);
        // The first character sets the line's tag and a later character that differs turns it into
        // -2. An empty line never enters the loop and keeps -1.
        bool first = true;
        for (GtkTextIter i = start; !gtk_text_iter_equal(&i, &end);
             gtk_text_iter_forward_char(&i)) {
            // The caller owns the list but not the tags in it, so only the list is freed.
            GSList* on = gtk_text_iter_get_tags(&i);
            int here =
                on ? (on->next ? -2 : tag_index(static_cast<GtkTextTag*>(on->data), tags)) : -1;
            g_slist_free(on);
            if (first)
                line.tag = here;
            else if (here != line.tag)
                line.tag = -2;
            first = false;
        }
        GSList* on_newline = gtk_text_iter_get_tags(&end);
        EXPECT_EQ(on_newline, nullptr) << "the newline of line " << n << " carries a tag";
        g_slist_free(on_newline);
        lines.push_back(line);
    }
    return lines;
}

// The length is passed separately, so a NUL inside the text reaches the writer like any other
// byte.
void write_mon(std::string_view s) {
    WritetoMonWindow(s.data(), static_cast<int>(s.size()));
}
void write_out(std::string_view s) {
    WritetoOutputWindow(s.data(), static_cast<int>(s.size()));
}

// A std::string, so that `+` joins it to literals. The split literals below end a hex escape where
// a hex digit follows: BEL and "b" written together would be read as one escape.
const std::string ESC = "\x1b";

} // namespace

// The tag index is the code less 10: code 91 (0x5b) gives 81 and code 27 (0x1b) gives 17, while
// code 5 lies below the range and gives none. ESC counts as a colour mark only as the first byte
// of a line.
TEST_F(Panes, LinesAndTheirColourTags) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        // In the CR LF case the LF is the first byte of the following line. It makes the empty
        // line shown there, and it also moves the later ESC off the first place, so ESC and code
        // stay as text.
        std::vector<pane_line> lines;
    } cases[] = {
        {"a line shows only when its CR arrives", {"abc", "de\r"}, {{"abcde", -1}}},
        {"code 91 colours the line red, without ESC and code",
         {ESC + "\x5b"
                "Red line\r"},
         {{"Red line", 81}}},
        {"code 5 selects no tag",
         {ESC + "\x05"
                "x\r"},
         {{"x", -1}}},
        {"ESC later in the line is text",
         {"a" + ESC +
          "\x5b"
          "b\r"},
         {{"a\x1b[b", -1}}},
        {"CR LF: an empty line shows before the next",
         {"one\r\ntwo\r\n" + ESC + "\x5bthree\r"},
         {{"one", -1}, {"", -1}, {"two", -1}, {"", -1}, {"\x1b[three", -1}}},
        {"ESC alone is an empty line", {ESC + "\r"}, {{"", -1}}},
        {"Latin-1 bytes show as their characters",
         {"M\xfcnchen \xe4\r"},
         {{"M\xc3\xbcnchen \xc3\xa4", -1}}},
        {"UTF-8 stays as it is",
         {ESC + "\x1b"
                "\xe2\x82\xac 5\r"},
         {{"\xe2\x82\xac 5", 17}}},
        {"NUL does not stop the line",
         {std::string("a\0b\r", 4)},
         {{"a\xe2\x90\x80"
           "b",
           -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Buffer and held length are both reset, or an unfinished line of one case would be joined
        // to the next.
        gtk_text_buffer_set_text(text, "", 0);
        MonSaveLen = 0;
        for (const auto& w : c.writes) write_mon(w);
        EXPECT_EQ(lines_of(text, tagm), c.lines);
    }
}

TEST_F(Panes, EachPaneHasItsOwnHundredTagsWithTheTableColours) {
    write_out(ESC + "\x5b"
                    "out\r");
    write_mon(ESC + "\x5b"
                    "mon\r");
    EXPECT_EQ(lines_of(text2, tag), (std::vector<pane_line>{{"out", 81}}));
    EXPECT_EQ(lines_of(text, tagm), (std::vector<pane_line>{{"mon", 81}}));
    for (int i = 0; i < ColourTagCount; ++i) {
        ASSERT_NE(tag[i], tagm[i]);
        // g_object_get hands out a copy of the colour, which the test must free.
        GdkColor* c = nullptr;
        g_object_get(tag[i], "foreground-gdk", &c, nullptr);
        ASSERT_NE(c, nullptr);
        // GdkColor channels have 16 bits and the table's have 8, so each is multiplied by 256.
        // Full red is therefore 255 * 256 = 65280, not 65535.
        EXPECT_EQ(c->red, colour_red(Colours[i]) * 256) << i;
        EXPECT_EQ(c->green, colour_green(Colours[i]) * 256) << i;
        EXPECT_EQ(c->blue, colour_blue(Colours[i]) * 256) << i;
        gdk_color_free(c);
    }
    GdkColor* red = nullptr;
    g_object_get(tagm[81], "foreground-gdk", &red, nullptr);
    EXPECT_EQ(red->red, 65280);
    EXPECT_EQ(red->green, 0);
    EXPECT_EQ(red->blue, 0);
    gdk_color_free(red);
}

TEST_F(Panes, TheOutputPaneAndTheMonitorPaneHoldTheirPartialLinesApart) {
    write_out("prompt: ");
    write_mon("frame part");
    write_out("answer\r");
    EXPECT_EQ(lines_of(text2, tag), (std::vector<pane_line>{{"prompt: answer", -1}}));
    EXPECT_EQ(lines_of(text, tagm), std::vector<pane_line>{});
    // "frame part" is 10 bytes, still held because no CR came; the CR written to the output pane
    // did not release it.
    EXPECT_EQ(MonSaveLen, 10);
}

// The null pointer with length 0 checks that the writer does not read the data when there is none.
TEST_F(Panes, AWriteOfZeroBytesInsertsNothing) {
    write_out("");
    WritetoMonWindow(nullptr, 0);
    EXPECT_EQ(gtk_text_buffer_get_char_count(text2), 0);
    EXPECT_EQ(gtk_text_buffer_get_char_count(text), 0);
}

TEST_F(Panes, AnOverlongRunWithoutCrIsShownNotDropped) {
    write_out(std::string(2500, 'z'));
    auto lines = lines_of(text2, tag);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(1000, 'z'));
    // The 2500 bytes are shown as two lines of 1000, and the remaining 500 stay held for a CR to
    // come.
    EXPECT_EQ(SaveLen, 500);
}

TEST_F(Panes, BellsRingForEachBelInTheMonitorPaneWhileEnabled) {
    x_display x(server->display());
    ASSERT_TRUE(x.watch_bells());

    Bells = 1;
    write_mon("a\x07"
              "b\x07\r");
    // Waits until the server has handled the requests sent so far; without it the bells could
    // still be on their way when they are counted.
    gdk_flush();
    EXPECT_EQ(x.count_bells(), 2);
    // A BEL that rang is shown as a space. With bells off, and in the output pane, the byte stays
    // in the text.
    EXPECT_EQ(lines_of(text, tagm), (std::vector<pane_line>{{"a b ", -1}}));

    Bells = 0;
    write_mon("c\x07"
              "d\r");
    gdk_flush();
    // Zero after the two bells above: each count covers only the bells since the count before.
    EXPECT_EQ(x.count_bells(), 0);

    Bells = 1;
    write_out("e\x07"
              "f\r"); // the output pane never rings
    gdk_flush();
    EXPECT_EQ(x.count_bells(), 0);

    EXPECT_EQ(lines_of(text, tagm), (std::vector<pane_line>{{"a b ", -1},
                                                            {"c\x07"
                                                             "d",
                                                             -1}}));
    EXPECT_EQ(lines_of(text2, tag), (std::vector<pane_line>{{"e\x07"
                                                             "f",
                                                             -1}}));
}

TEST_F(Panes, BothViewsStayScrolledToTheirEnd) {
    for (int i = 0; i < 300; ++i) {
        write_mon("monitor line " + std::to_string(i) + "\r");
        write_out("output line " + std::to_string(i) + "\r");
    }
    auto at_end = [](GtkWidget* v) {
        GtkAdjustment* a = gtk_text_view_get_vadjustment(GTK_TEXT_VIEW(v));
        // The content must be taller than the page, or a view that never scrolled would pass as
        // being at its end.
        return a && gtk_adjustment_get_upper(a) > gtk_adjustment_get_page_size(a) &&
               gtk_adjustment_get_value(a) + gtk_adjustment_get_page_size(a) >=
                   gtk_adjustment_get_upper(a) - 1;
    };
    EXPECT_TRUE(run_until([&] { return at_end(view) && at_end(view2); }));
}

// Only the typed text and a CR go to the node; the held prompt stays local and is joined with the
// echo into one pane line.
TEST_F(Panes, EnterWhileConnectedSendsTheLineAndJoinsItToTheHeldPrompt) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    sock = fds[0];
    Connected = SocketActive = 1;
    write_out("Password: ");
    GtkWidget* input = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(input), "hello node");
    enter_callback(input, input);

    char got[64] = {};
    ssize_t n = recv(fds[1], got, sizeof got, 0);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "hello node\r");
    EXPECT_EQ(lines_of(text2, tag), (std::vector<pane_line>{{"Password: hello node", -1}}));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(input)), "");
    gtk_widget_destroy(input);
    close(fds[0]);
    close(fds[1]);
    sock = -1;
}

TEST_F(Panes, TheSessionEndShowsEachHeldLineBeforeItsMessage) {
    // These lengths are globals, so text held by an earlier test could otherwise run into the
    // lines below.
    SaveLen = MonSaveLen = 0;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    sock = fds[0];
    Connected = SocketActive = 1;
    write_out("queued line of t");
    write_mon(ESC + "\x5b" + "frame cut by the close");
    // With the peer closed and nothing waiting, the next receive reports the end of the stream,
    // which is how ProcessReceivedData learns that the session is over.
    close(fds[1]); // the node closes
    ProcessReceivedData();
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(lines_of(text2, tag),
              (std::vector<pane_line>{{"queued line of t", -1}, {"*** Disconnected", -1}}));
    // The held frame keeps its colour though no CR ever ended it.
    EXPECT_EQ(lines_of(text, tagm), (std::vector<pane_line>{{"frame cut by the close", 81}}));
    EXPECT_EQ(SaveLen, 0);
    EXPECT_EQ(MonSaveLen, 0);

    // The next session's first lines stand on their own.
    write_mon("first frame\r");
    write_out("first line\r");
    EXPECT_EQ(lines_of(text, tagm),
              (std::vector<pane_line>{{"frame cut by the close", 81}, {"first frame", -1}}));
    EXPECT_EQ(lines_of(text2, tag).back(), (pane_line{"first line", -1}));

    // Nothing held: only the message.
    gtk_text_buffer_set_text(text2, "", 0);
    gtk_text_buffer_set_text(text, "", 0);
    // Now the session ends through Disconnect itself. With both held lengths at 0, no empty line
    // may appear before the message.
    Disconnecting = 1;
    Connected = 1;
    Disconnect();
    EXPECT_EQ(lines_of(text2, tag), (std::vector<pane_line>{{"*** Disconnected", -1}}));
    EXPECT_EQ(lines_of(text, tagm), std::vector<pane_line>{});
}
