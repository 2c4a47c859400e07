// What the ZAVDorlink end-to-end tests do again and again with the real
// program: connect by Enter, read a pane back through its "Log ..." item, and
// count pixels of a screenshot.
#pragma once

#include "fake_node.h"
#include "zav_app.h"

#include <algorithm>
#include <cstddef>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

// The window's titles: connected, disconnected when a receive found the
// connection gone, and disconnected at once by the user.
inline const std::string ConnectedTitle = "Dorlink Version 1.0.0.32 - Connected to 127.0.0.1";
inline const std::string DisconnectedByReceiveTitle = "ZAVDorlink Version 1.0.0.32 - Disconnected";
inline const std::string DisconnectedAtOnceTitle = "Dorlink Version 1.0.0.32 - Disconnected";

// Connects with Enter in the empty entry and waits for the login and the
// trace options command; `sent`, when given, gets all the node received up to
// the command's CR. The node's record is cleared afterwards.
inline bool connect_by_enter(zav_app& app, fake_node& node, std::string* sent = nullptr) {
    const std::string backslashes = "\\\\\\\\";
    app.type_line("");
    if (!node.accept_client()) return false;
    if (!node.wait_received("ZAVDorlink\r") || !node.wait_received(backslashes)) return false;
    // The command ends with the CR after its six fields.
    if (!wait_until([&] {
            const std::string& r = node.received();
            return r.find(backslashes) != std::string::npos && r.back() == '\r';
        }))
        return false;
    if (sent) *sent = node.received();
    node.clear_received();
    return app.wait_title(ConnectedTitle);
}

// The items of the Setup list, top to bottom, and how many there are.
enum SetupItem : std::size_t {
    TcpHosts,
    Properties,
    EnableBells,
    LogMonitorItem,
    LogOutputItem,
    ChatTerminalMode,
    AutoReconnect,
    MacrosItem,
    TimestampsItem
};
inline constexpr std::size_t SetupListItems = TimestampsItem + 1;

// The text of a pane as item `log_item` of the Setup list ("Log Monitor" or
// "Log Output", with the file chooser titled `title`) writes it to a file.
// On a loaded machine the chooser can miss keys typed while its location
// entry is still appearing; the file then never comes, so the chooser is
// closed and the whole step tried again (three tries at most, each bounded).
inline std::string pane_text(zav_app& app, std::size_t log_item, const std::string& title) {
    static int n = 0;
    std::string why;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        auto setup = app.open(bar_entry::setup, SetupListItems);
        if (setup.size() != SetupListItems) {
            why = "<no Setup menu>";
            app.click_beside_menus();
            continue;
        }
        app.click_item(setup, log_item);
        unsigned long chooser = app.x().wait_dialog(app.program().pid(), title);
        if (!chooser) {
            why = "<no file chooser>";
            continue;
        }
        std::string path = app.home().file("pane" + std::to_string(++n) + ".txt");
        type_text(app.x(), chooser, path);
        press_key(app.x(), chooser, "Return");
        if (wait_until([&] { return file_exists(path); }, 15s)) {
            wait_until([&] { return !app.x().dialog_open(app.program().pid()); });
            return read_file(path);
        }
        why = "<not written>";
        app.shot("pane_text_try_" + std::to_string(n));
        if (app.x().dialog_open(app.program().pid())) press_key(app.x(), chooser, "Escape");
        wait_until([&] { return !app.x().dialog_open(app.program().pid()); });
    }
    return why;
}

// The pixels inside a rectangle of a screenshot for which `wanted(rgb)` holds;
// -1 when the file cannot be read.
template <class F>
int count_pixels(const std::string& png, const x_rect& r, F wanted) {
    GdkPixbuf* p = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    if (!p) return -1;
    int n = 0, stride = gdk_pixbuf_get_rowstride(p), ch = gdk_pixbuf_get_n_channels(p);
    const guchar* px = gdk_pixbuf_get_pixels(p);
    for (int y = std::max(0, r.y); y < std::min(r.y + r.h, gdk_pixbuf_get_height(p)); ++y)
        for (int x = std::max(0, r.x); x < std::min(r.x + r.w, gdk_pixbuf_get_width(p)); ++x)
            if (wanted(px + y * stride + x * ch)) ++n;
    g_object_unref(p);
    return n;
}

// Pixels of exactly one colour inside a rectangle of a screenshot.
inline int count_colour(const std::string& png, const x_rect& r, int red, int green, int blue) {
    return count_pixels(
        png, r, [&](const guchar* c) { return c[0] == red && c[1] == green && c[2] == blue; });
}
