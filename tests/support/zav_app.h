// ZAVDorlink running for real on a private X server with a throwaway HOME,
// and the things a person does with it: open menus, click items, type lines,
// close the window, look at the screen.
#pragma once

#include "x_window.h"
#include "xvfb.h"

#include <cstddef>
#include <memory>
#include <string>

// The menu bar's entries, left to right.
enum class bar_entry { connect = 0, disconnect = 1, setup = 2, monitor = 3, macros = 4 };
inline constexpr std::size_t BarEntries = 5;

class zav_app {
  public:
    // Writes `settings` (unless empty) as ~/.ZAVDorlink.ini, then starts `binary`
    // in `cwd` (default: HOME) and waits for its main window.
    explicit zav_app(const std::string& settings = "",
                     const std::string& binary = ZAVDORLINK_BINARY, const std::string& cwd = "");
    ~zav_app();
    // Starts the program again once it has ended, with the same HOME and X
    // server, and waits for its main window; whether it came.
    bool restart();

    bool ok() const { return main_ != 0; }
    x_display& x() { return *x_; }
    child_process& program() { return *program_; }
    unsigned long main_window() const { return main_; }
    const temp_dir& home() const { return home_; }
    std::string settings_path() const { return home_.file(".ZAVDorlink.ini"); }
    std::string settings() const { return read_file(settings_path()); }

    std::string title() { return x_->title(main_); }
    bool wait_title(const std::string& t, std::chrono::milliseconds limit = 10s) {
        return x_->wait_title(main_, t, limit);
    }

    // Clicks an entry of the menu bar; returns the items of the menu it opens
    // (empty for an entry without one, or when none opened within the limit).
    std::vector<x_rect> open(bar_entry e, std::size_t expect_items = 1,
                             std::chrono::milliseconds limit = 10s);
    // Clicks item `index` of the menu on top and, for an item that opens a
    // list, returns that list's items.
    std::vector<x_rect> click_item(const std::vector<x_rect>& items, std::size_t index,
                                   std::size_t expect_submenu_items = 0);
    bool wait_menus_closed(std::chrono::milliseconds limit = 10s);
    // Clicks the monitor pane, which closes any open menu, and waits until none is open.
    bool click_beside_menus();

    void type_line(const std::string& line); // types into the entry and presses Return
    void close_window() { x_->close_window(main_); }
    // Waits for the program's exit; its status, or -1.
    int wait_exit(std::chrono::milliseconds limit = 20s);
    bool shot(const std::string& name); // saves a screenshot under the build's test folder
    std::string shot_path(const std::string& name) const; // where shot(name) saves it
    // Takes screenshot `name` again and again until drawn(its path) holds
    // (bounded), so that a picture is judged only once what it should show
    // has been drawn; returns whether it held.
    template <class F>
    bool shot_when(const std::string& name, F drawn, std::chrono::milliseconds limit = 10s) {
        return wait_until([&] { return shot(name) && drawn(shot_path(name)); }, limit);
    }

  private:
    void launch();
    std::string binary_, cwd_;
    std::unique_ptr<xvfb> server_;
    std::unique_ptr<x_display> x_;
    temp_dir home_;
    std::unique_ptr<child_process> program_;
    unsigned long main_ = 0;
};

// A settings file naming one host at 127.0.0.1 with the given port text.
std::string settings_with_host(const std::string& port, const std::string& extra = "",
                               const std::string& user = "q8abc",
                               const std::string& password = "pw");
