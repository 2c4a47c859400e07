// Times before the lines of the panes.
#include "line_times.h"

#include "settings.h"

#include <cstdio>

namespace {

// This module's own state; own = {} puts it back as at start.
struct own_state {
    std::time_t MadeFor = -1;
    char Made[LineTimeLength + 1];
};
own_state own;

} // namespace

void format_line_time(char (&out)[LineTimeLength + 1], std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) local = std::tm{};
    std::snprintf(out, sizeof out, "%02u:%02u ", static_cast<unsigned>(local.tm_hour) % 24u,
                  static_cast<unsigned>(local.tm_min) % 60u);
}

const char* line_time_now() {
    std::time_t now = std::time(nullptr);
    if (now != own.MadeFor) {
        format_line_time(own.Made, now);
        own.MadeFor = now;
    }
    return own.Made;
}

bool Timestamps() {
    return SharedKeys.timestamps;
}

void SetTimestamps(bool on) {
    SharedKeys.timestamps = on;
}

void line_times_reset() {
    own = {};
}
