// The test's CLIPBOARD selection, answered through Xlib.
#include "clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Answers one request; whether it gave the text.
bool answer(Display* dpy, const XSelectionRequestEvent& r, Atom clipboard, Atom targets, Atom utf8,
            Atom text_atom, const std::string& text_) {
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    // None tells the requestor that it was refused, and it stays unless a branch below stores
    // data.
    n.property = None;
    // A requestor may leave the property as None; by convention the target's atom then names the
    // property.
    Atom where = r.property == None ? r.target : r.property;
    bool text = r.target == utf8 || r.target == XA_STRING || r.target == text_atom;
    if (r.selection == clipboard && r.target == targets) {
        Atom list[] = {targets, utf8, XA_STRING, text_atom};
        // With format 32 Xlib expects an array of longs, which is what Atom is, and the 4 counts
        // items rather than bytes.
        XChangeProperty(dpy, r.requestor, where, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list), 4);
        n.property = where;
    } else if (r.selection == clipboard && text) {
        // One property of the whole text: the server takes it as a big request.
        XChangeProperty(dpy, r.requestor, where, r.target == text_atom ? utf8 : r.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                        static_cast<int>(text_.size()));
        n.property = where;
    }
    // Sent after the property is written, because the requestor reads the property once this event
    // arrives.
    XSendEvent(dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
    XSync(dpy, False);
    // A TARGETS reply is a success but returns false, so serve_paste keeps waiting for the request
    // that takes the text itself.
    return n.property != None && text;
}

} // namespace

// If the display cannot be opened, dpy_ stays null and the other methods check for that.
clipboard_owner::clipboard_owner(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    targets_ = XInternAtom(dpy_, "TARGETS", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    text_atom_ = XInternAtom(dpy_, "TEXT", False);
}

clipboard_owner::~clipboard_owner() {
    if (dpy_) XCloseDisplay(dpy_);
}

// The text is stored before ownership is claimed, and success is judged by asking the server who
// owns the selection now.
bool clipboard_owner::own(std::string text) {
    if (!dpy_) return false;
    text_ = std::move(text);
    XSetSelectionOwner(dpy_, clipboard_, win_, CurrentTime);
    XSync(dpy_, False);
    return XGetSelectionOwner(dpy_, clipboard_) == win_;
}

bool clipboard_owner::serve_paste(std::chrono::milliseconds limit) {
    if (!dpy_) return false;
    bool given = false;
    wait_until(
        [&] {
            // Stops at the first request given the text; later events stay queued for the next
            // call.
            while (!given && XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == SelectionRequest)
                    given = answer(dpy_, e.xselectionrequest, clipboard_, targets_, utf8_,
                                   text_atom_, text_);
            }
            return given;
        },
        limit);
    return given;
}
