// The CLIPBOARD selection owned by a test, as a program the user copied from
// would own it. A paste is a request that the test answers while it waits, so
// that it knows the text has reached the program before it goes on.
#pragma once

#include "xvfb.h"

#include <string>

typedef struct _XDisplay Display;

class clipboard_owner {
  public:
    explicit clipboard_owner(const std::string& display);
    ~clipboard_owner();
    clipboard_owner(const clipboard_owner&) = delete;
    clipboard_owner& operator=(const clipboard_owner&) = delete;

    // Takes the selection with `text` as its content.
    bool own(std::string text);
    // Answers selection requests until one has been given the text.
    bool serve_paste(std::chrono::milliseconds limit = 20s);

  private:
    Display* dpy_ = nullptr;
    unsigned long win_ = 0;
    unsigned long clipboard_ = 0, targets_ = 0, utf8_ = 0, text_atom_ = 0;
    std::string text_;
};
