// Driving the real ZAVDorlink under Xvfb.
#include "zav_app.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

zav_app::zav_app(const std::string& settings, const std::string& binary, const std::string& cwd)
    : binary_(binary), cwd_(cwd) {
    server_ = std::make_unique<xvfb>();
    if (!server_->ok()) return;
    x_ = std::make_unique<x_display>(server_->display());
    if (!x_->ok()) return;
    // Private, as the program makes a new settings file: one that others can
    // read is made private at the first save of a password, which says so.
    if (!settings.empty() && write_file(settings_path(), settings))
        chmod(settings_path().c_str(), 0600);
    launch();
}

bool zav_app::restart() {
    if (!x_ || !x_->ok() || (program_ && program_->running())) return false;
    main_ = 0;
    launch();
    return ok();
}

void zav_app::launch() {
    program_ = std::make_unique<child_process>(
        std::vector<std::string>{binary_},
        std::vector<std::string>{"HOME=" + home_.path(), "DISPLAY=" + server_->display(),
                                 "NO_AT_BRIDGE=1", "LC_ALL=C.UTF-8",
                                 // Every widget window a real X window, so that the
                                 // tests find menu items where a person clicks them.
                                 "GDK_NATIVE_WINDOWS=1",
                                 // No error bell from the toolkit's own widgets
                                 // among the bells that the program rings.
                                 "GTK2_RC_FILES=" ZAV_TEST_GTKRC},
        cwd_.empty() ? home_.path() : cwd_);
    main_ = x_->wait_main_window(program_->pid());
    // The window is shown before its panes are packed: wait until it has them
    // and its menu bar.
    if (main_ && !wait_until([&] {
            return x_->geometry(main_).h >= 200 && x_->menubar_items(main_).size() == BarEntries;
        }))
        main_ = 0;
}

zav_app::~zav_app() {
    // program_ is still null when the server or the display connection failed.
    if (program_) program_->stop();
}

std::vector<x_rect> zav_app::open(bar_entry e, std::size_t expect_items,
                                  std::chrono::milliseconds limit) {
    std::vector<x_rect> bar;
    if (!wait_until([&] { return (bar = x_->menubar_items(main_)).size() == BarEntries; }))
        return {};
    auto i = static_cast<std::size_t>(e);
    int before = x_->open_menu_count();
    click_at(*x_, bar[i].cx(), bar[i].cy());
    if (expect_items == 0) return {};
    std::vector<x_rect> items;
    wait_until(
        [&] {
            if (x_->open_menu_count() <= before) return false;
            items = x_->open_menu_items();
            return items.size() >= expect_items;
        },
        limit);
    return items;
}

std::vector<x_rect> zav_app::click_item(const std::vector<x_rect>& items, std::size_t index,
                                        std::size_t expect_submenu_items) {
    // An empty list from a failed open() ends here, without a click.
    if (index >= items.size()) return {};
    int before = x_->open_menu_count();
    click_at(*x_, items[index].cx(), items[index].cy());
    if (expect_submenu_items == 0) return {};
    std::vector<x_rect> sub;
    wait_until([&] {
        if (x_->open_menu_count() <= before) return false;
        sub = x_->open_menu_items();
        return sub.size() >= expect_submenu_items;
    });
    return sub;
}

bool zav_app::wait_menus_closed(std::chrono::milliseconds limit) {
    return wait_until([&] { return x_->open_menu_count() == 0; }, limit);
}

bool zav_app::click_beside_menus() {
    x_rect w = x_->geometry(main_);
    // A third of the way down, at half the width: for a 600 by 300 window at 0,0 that is the point
    // 300,100.
    click_at(*x_, w.x + w.w / 2, w.y + w.h / 3);
    return wait_menus_closed();
}

void zav_app::type_line(const std::string& line) {
    // An empty line is Return alone, which connect_by_enter relies on.
    if (!line.empty()) type_text(*x_, main_, line);
    press_key(*x_, main_, "Return");
}

int zav_app::wait_exit(std::chrono::milliseconds limit) {
    int status = 0;
    if (!program_ || !program_->wait_exit(status, limit)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string zav_app::shot_path(const std::string& name) const {
    return std::string(SCREENSHOT_DIR) + "/" + name + ".png";
}

bool zav_app::shot(const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(SCREENSHOT_DIR, ec);
    return screenshot(*x_, shot_path(name));
}

std::string settings_with_host(const std::string& port, const std::string& extra,
                               const std::string& user, const std::string& password) {
    // extra follows directly in [Session 1], so its keys belong to that section unless it opens
    // another one.
    return "[Session 1]\nHost1=127.0.0.1\nPort1=" + port + "\nUser1=" + user +
           "\nPass1=" + password + "\n" + extra;
}
