// Looks at the windows of a program on a private X server the way a window
// manager or a person would: titles, geometry, icon, menus, bells, and the
// close button's message.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "xvfb.h"

typedef struct _XDisplay Display;

struct x_rect {
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

class x_display {
  public:
    explicit x_display(const std::string& name);
    ~x_display();
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    const std::string& name() const { return name_; }

    // The mapped top-level window of process `pid` that is not a dialog, and
    // its dialogs (windows transient for another), waited for within `limit`.
    unsigned long wait_main_window(pid_t pid, std::chrono::milliseconds limit = 20s);
    unsigned long wait_dialog(pid_t pid, const std::string& title,
                              std::chrono::milliseconds limit = 20s);
    bool dialog_open(pid_t pid);

    std::string title(unsigned long win);
    bool wait_title(unsigned long win, const std::string& title,
                    std::chrono::milliseconds limit = 10s);
    x_rect geometry(unsigned long win); // relative to the root window
    bool has_icon(unsigned long win);
    // Whether the pointer is at (x, y) of the screen.
    bool pointer_at(int x, int y);
    // Whether the window asks for attention (the urgency hint of its WM_HINTS).
    bool urgent(unsigned long win);
    // Gives the keyboard focus to a window of the test's own, as a person
    // does who turns to another program; the program's window loses it.
    void focus_elsewhere();
    // Sends WM_DELETE_WINDOW, as a window manager's close button does.
    void close_window(unsigned long win);

    // The entries of the menu bar of `main`, left to right, and the items of
    // the menu that is open on top, top to bottom (their input windows).
    std::vector<x_rect> menubar_items(unsigned long main);
    std::vector<x_rect> open_menu_items();
    int open_menu_count();

    // Bell events (XKB) seen since watch_bells().
    bool watch_bells();
    // The program's bells that have arrived since the last count, without waiting.
    int take_bells();
    // Rings a bell of our own and counts the program's bells that came before it.
    int count_bells(std::chrono::milliseconds limit = 10s);

  private:
    std::vector<unsigned long> top_windows(pid_t pid);
    Display* dpy_ = nullptr;
    std::string name_;
    int xkb_event_ = -1;
    unsigned long elsewhere_ = 0;
};

// Input as a person gives it, through xdotool on the display.
void click_at(x_display& d, int x, int y);
// Two clicks `gap` apart at one place, as a quick double click.
void double_click_at(x_display& d, int x, int y, std::chrono::milliseconds gap);
void move_to(x_display& d, int x, int y);
void type_text(const x_display& d, unsigned long win, const std::string& text);
void press_key(const x_display& d, unsigned long win, const std::string& key);
// Keys one after another, in one xdotool process.
void press_keys(const x_display& d, unsigned long win, const std::vector<std::string>& keys);
// A picture of the whole screen, for a person to look at.
bool screenshot(const x_display& d, const std::string& png_path);
