// Xlib queries and xdotool input for the graphical end-to-end tests.
#include "x_window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstring>

namespace {

// Xlib's default error handler ends the process. Windows can vanish between being listed and being
// queried, so errors are swallowed here and the failed call shows up in its return value instead.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

// Reads the first item of a property, whatever its type. `value` is written only when true is
// returned. A property that is missing or empty gives n == 0 and so false.
bool property_card(Display* d, Window w, const char* name, unsigned long& value) {
    Atom a = XInternAtom(d, name, False), type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, a, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) != Success ||
        !data || n == 0) {
        // Xlib allocates a buffer even for an empty property, so there can be something to free
        // although no item came back.
        if (data) XFree(data);
        return false;
    }
    // Xlib hands out format 32 items as an array of C longs, 8 bytes each on 64-bit Linux, hence
    // the cast to unsigned long. Other formats give 0 but still count as present.
    value = format == 32 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    return true;
}

// `override_redirect` is left unset when the attributes cannot be read, so callers must test the
// result before they look at it.
bool viewable(Display* d, Window w, bool& override_redirect) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return false;
    override_redirect = a.override_redirect;
    return a.map_state == IsViewable;
}

// XQueryTree lists children in stacking order, bottom first; topmost_popup relies on that order
// being kept. A failed query gives an empty list.
std::vector<Window> children(Display* d, Window w) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> v;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) v.assign(kids, kids + n);
    if (kids) XFree(kids);
    return v;
}

// Mapped input-only windows below `w`: GTK gives every menu item one.
void input_windows(Display* d, Window w, std::vector<x_rect>& out) {
    for (Window c : children(d, w)) {
        XWindowAttributes a;
        // Skipping an unmapped window drops its whole subtree, so entries of hidden widgets are
        // not reported.
        if (!XGetWindowAttributes(d, c, &a) || a.map_state == IsUnmapped) continue;
        if (a.c_class == InputOnly) {
            int rx, ry;
            Window dummy;
            // The attributes give a position relative to the parent. Clicks need root coordinates,
            // so the window's own origin is translated.
            XTranslateCoordinates(d, c, DefaultRootWindow(d), 0, 0, &rx, &ry, &dummy);
            out.push_back({rx, ry, a.width, a.height});
        } else {
            input_windows(d, c, out);
        }
    }
}

Window topmost_popup(Display* d) {
    Window top = 0;
    for (Window c : children(d, DefaultRootWindow(d))) {
        bool override_redirect;
        // No early exit: the last match is the highest in the stack, such as a submenu above its
        // menu. 0 means that no popup is showing.
        if (viewable(d, c, override_redirect) && override_redirect) top = c;
    }
    return top;
}

} // namespace

x_display::x_display(const std::string& name) : name_(name) {
    dpy_ = XOpenDisplay(name.c_str());
    // The handler is global to the process, not tied to this connection.
    XSetErrorHandler(ignore_errors);
}

x_display::~x_display() {
    if (dpy_) XCloseDisplay(dpy_);
}

std::vector<unsigned long> x_display::top_windows(pid_t pid) {
    std::vector<unsigned long> v;
    // Only direct children of the root are examined, so a window that a window manager had
    // reparented into a frame would not be found.
    for (Window c : children(dpy_, DefaultRootWindow(dpy_))) {
        bool override_redirect;
        unsigned long p;
        // The order matters: `override_redirect` and `p` are each read only after the call that
        // fills them has succeeded. Menus are override-redirect and so are left out.
        if (viewable(dpy_, c, override_redirect) && !override_redirect &&
            property_card(dpy_, c, "_NET_WM_PID", p) && static_cast<pid_t>(p) == pid)
            v.push_back(c);
    }
    return v;
}

unsigned long x_display::wait_main_window(pid_t pid, std::chrono::milliseconds limit) {
    unsigned long found = 0;
    wait_until(
        [&] {
            for (unsigned long w : top_windows(pid)) {
                Window parent = 0;
                // A transient hint marks a dialog, so a window without one is taken as the main
                // window. If several qualify, the topmost wins; on time-out the result stays 0.
                if (!XGetTransientForHint(dpy_, w, &parent)) found = w;
            }
            return found != 0;
        },
        limit);
    return found;
}

unsigned long x_display::wait_dialog(pid_t pid, const std::string& want,
                                     std::chrono::milliseconds limit) {
    unsigned long found = 0;
    wait_until(
        [&] {
            for (unsigned long w : top_windows(pid)) {
                Window parent = 0;
                if (XGetTransientForHint(dpy_, w, &parent) && title(w) == want) found = w;
            }
            return found != 0;
        },
        limit);
    return found;
}

bool x_display::dialog_open(pid_t pid) {
    for (unsigned long w : top_windows(pid)) {
        Window parent = 0;
        if (XGetTransientForHint(dpy_, w, &parent)) return true;
    }
    return false;
}

std::string x_display::title(unsigned long win) {
    Atom name = XInternAtom(dpy_, "_NET_WM_NAME", False), type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string t;
    // The length is in 32-bit units: 1024 of them allow a title of up to 4096 bytes, and a longer
    // one is cut.
    if (XGetWindowProperty(dpy_, win, name, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
        data)
        t.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    return t;
}

bool x_display::wait_title(unsigned long win, const std::string& want,
                           std::chrono::milliseconds limit) {
    return wait_until([&] { return title(win) == want; }, limit);
}

x_rect x_display::geometry(unsigned long win) {
    XWindowAttributes a;
    x_rect r;
    // A window that is gone yields the all-zero rectangle of x_rect's defaults.
    if (!XGetWindowAttributes(dpy_, win, &a)) return r;
    Window dummy;
    XTranslateCoordinates(dpy_, win, DefaultRootWindow(dpy_), 0, 0, &r.x, &r.y, &dummy);
    r.w = a.width;
    r.h = a.height;
    return r;
}

bool x_display::has_icon(unsigned long win) {
    unsigned long v;
    return property_card(dpy_, win, "_NET_WM_ICON", v);
}

bool x_display::urgent(unsigned long win) {
    XWMHints* h = XGetWMHints(dpy_, win);
    if (!h) return false;
    bool u = (h->flags & XUrgencyHint) != 0;
    XFree(h);
    return u;
}

void x_display::focus_elsewhere() {
    if (!elsewhere_) {
        elsewhere_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 900, 700, 40, 40, 0, 0, 0);
        XMapWindow(dpy_, elsewhere_);
        XSync(dpy_, False);
        // The X server refuses the focus to a window that is not viewable, and ignore_errors would
        // hide that, so mapping is waited for first. Later calls reuse the window.
        wait_until([&] {
            XWindowAttributes a;
            return XGetWindowAttributes(dpy_, elsewhere_, &a) && a.map_state == IsViewable;
        });
    }
    XSetInputFocus(dpy_, elsewhere_, RevertToParent, CurrentTime);
    XSync(dpy_, False);
}

void x_display::close_window(unsigned long win) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the program under test.
    XSendEvent(dpy_, win, False, NoEventMask, &e);
    XFlush(dpy_);
}

std::vector<x_rect> x_display::menubar_items(unsigned long main) {
    std::vector<x_rect> all, bar;
    input_windows(dpy_, main, all);
    // Both rectangles are in root coordinates, so they compare directly. With the window at y =
    // 100, an entry at y = 139 and 39 high is kept, while one at y = 140 is not.
    x_rect m = geometry(main);
    // The menu bar is the top strip of the window; its entries lie side by side.
    for (const x_rect& r : all)
        if (r.y < m.y + 40 && r.h < 40) bar.push_back(r);
    std::sort(bar.begin(), bar.end(), [](const x_rect& a, const x_rect& b) { return a.x < b.x; });
    return bar;
}

std::vector<x_rect> x_display::open_menu_items() {
    std::vector<x_rect> items;
    if (Window top = topmost_popup(dpy_)) input_windows(dpy_, top, items);
    std::sort(items.begin(), items.end(),
              [](const x_rect& a, const x_rect& b) { return a.y < b.y; });
    return items;
}

// Counts popups at every level: a menu gives 1, and its open submenu makes it 2. zav_app compares
// the count before and after a click to see that a new one has opened.
int x_display::open_menu_count() {
    int n = 0;
    for (Window c : children(dpy_, DefaultRootWindow(dpy_))) {
        bool override_redirect;
        if (viewable(dpy_, c, override_redirect) && override_redirect) ++n;
    }
    return n;
}

bool x_display::watch_bells() {
    int opcode, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    // All XKB events share the one event code stored in xkb_event_; the kind is told apart by
    // xkb_type. Until this has run, the field is -1 and matches no event.
    if (!XkbQueryExtension(dpy_, &opcode, &xkb_event_, &error, &major, &minor)) return false;
    XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    // The round trip ensures that the server has handled the selection before the caller goes on
    // to provoke a bell.
    XSync(dpy_, False);
    return true;
}

int x_display::take_bells() {
    int count = 0;
    // Empties the queue without blocking; events of other kinds are discarded on the way.
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        auto* x = reinterpret_cast<XkbEvent*>(&e);
        if (e.type == xkb_event_ && x->any.xkb_type == XkbBellNotify) ++count;
    }
    return count;
}

int x_display::count_bells(std::chrono::milliseconds limit) {
    // Our own bell, named, marks the end of the program's bells.
    Atom marker = XInternAtom(dpy_, "ZAVTEST_MARKER", False);
    // The server sends events in order, so once the marker is read, the bells it handled earlier
    // have been read too. Two bells and then the marker give 2.
    XkbBell(dpy_, None, 0, marker);
    XFlush(dpy_);
    int count = 0;
    bool done = false;
    wait_until(
        [&] {
            // Drains the queue on each check, as wait_until sleeps 20 ms between checks and one
            // event at a time would be slow.
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != xkb_event_) continue;
                auto* x = reinterpret_cast<XkbEvent*>(&e);
                if (x->any.xkb_type != XkbBellNotify) continue;
                if (x->bell.name == marker)
                    done = true;
                else
                    ++count;
            }
            return done;
        },
        limit);
    // -1 tells a marker that never came from a true count of 0.
    return done ? count : -1;
}

bool x_display::pointer_at(int x, int y) {
    Window root, child;
    int rx = -1, ry = -1, wx, wy;
    unsigned mask;
    return XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
           rx == x && ry == y;
}

namespace {

// xdotool's "mousemove --sync" waits for the pointer to move, and so until
// its time-out when the pointer is at that place already (the same menu
// opened twice): then there is no move to make.
std::vector<std::string> move_then(x_display& d, int x, int y, std::vector<std::string> then) {
    // xdotool runs chained commands in one process. A click at (5, 7) becomes "xdotool mousemove
    // --sync 5 7 click 1", or just "xdotool click 1" when the pointer is there already.
    std::vector<std::string> argv{"xdotool"};
    if (!d.pointer_at(x, y))
        argv.insert(argv.end(), {"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    argv.insert(argv.end(), then.begin(), then.end());
    return argv;
}

} // namespace

void click_at(x_display& d, int x, int y) {
    run_command(move_then(d, x, y, {"click", "1"}), d.name());
}

void double_click_at(x_display& d, int x, int y, std::chrono::milliseconds gap) {
    run_command(
        move_then(d, x, y, {"click", "--repeat", "2", "--delay", std::to_string(gap.count()), "1"}),
        d.name());
}

void move_to(x_display& d, int x, int y) {
    // Without this check an unmoved pointer would leave xdotool with no command at all.
    if (!d.pointer_at(x, y)) run_command(move_then(d, x, y, {}), d.name());
}

void type_text(const x_display& d, unsigned long win, const std::string& text) {
    run_command({"xdotool", "windowfocus", "--sync", std::to_string(win)}, d.name());
    // "--" lets the text begin with a dash. At 15 ms a key, 2000 characters take at least 30 s,
    // more than run_command's default limit of 20 s, hence the 60 s.
    run_command({"xdotool", "type", "--delay", "15", "--", text}, d.name(), 60s);
}

void press_key(const x_display& d, unsigned long win, const std::string& key) {
    run_command({"xdotool", "windowfocus", "--sync", std::to_string(win)}, d.name());
    run_command({"xdotool", "key", key}, d.name());
}

// The focus and then every key in one xdotool process, for keys in a row.

void press_keys(const x_display& d, unsigned long win, const std::vector<std::string>& keys) {
    std::vector<std::string> args{"xdotool", "windowfocus", "--sync", std::to_string(win), "key"};
    args.insert(args.end(), keys.begin(), keys.end());
    run_command(args, d.name());
}

bool screenshot(const x_display& d, const std::string& png_path) {
    // A time-out, reported as -1, counts as failure just like a non-zero exit status.
    return run_command({"import", "-window", "root", png_path}, d.name()) == 0;
}
