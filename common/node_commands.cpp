// Formatting of the login line and the trace options command.
#include "node_commands.h"

#include <cstdio>

namespace {

// snprintf's result as a length, or -1 when the text did not fit.
int fitted(int n, size_t size) {
    return n >= 0 && static_cast<size_t>(n) < size ? n : -1;
}

unsigned as_unsigned(int32_t v) {
    return static_cast<unsigned>(static_cast<uint32_t>(v));
}

} // namespace

int login_line(char* buf, size_t size, std::string_view user, std::string_view password) {
    const int n = snprintf(buf, size, "%.*s\r%.*s\rZAVDorlink\r", static_cast<int>(user.size()),
                           user.data(), static_cast<int>(password.size()), password.data());
    return fitted(n, size);
}

int trace_options_command(char* buf, size_t size, const trace_values& v, bool connect_form) {
    const int n =
        snprintf(buf, size, "\\\\\\\\%x %x %x %x %x %x%s\r", as_unsigned(v.port_mask),
                 as_unsigned(v.mon_tx), as_unsigned(v.mon_com), as_unsigned(v.mon_nodes),
                 as_unsigned(v.mon_colour), as_unsigned(v.mon_ui_only), connect_form ? " 0 1" : "");
    return fitted(n, size);
}
