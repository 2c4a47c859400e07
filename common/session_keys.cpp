// Reading and writing the shared keys of "[Session 1]".
#include "session_keys.h"

#include <cstdio>
#include <cstring>

namespace {

// The macro that `key` names, 1 to 12, or 0: "Macro" and a number without
// leading zeros.
int macro_number(std::string_view key) {
    if (!key.starts_with("Macro")) return 0;
    key.remove_prefix(5);
    // The two-digit limit keeps n at 99 or less, so the sum below cannot overflow however long the
    // key.
    if (key.empty() || key.size() > 2 || key[0] == '0') return 0;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= MACRO_COUNT ? n : 0;
}

} // namespace

void session_keys_reset(session_keys& k) {
    // Each value ends at its first NUL, so clearing one byte empties it; older bytes behind it
    // stay in the array.
    k.highlight[0] = '\0';
    for (auto& m : k.macros) m[0] = '\0';
    k.timestamps = false;
}

bool session_keys_take(session_keys& k, std::string_view key, std::string_view value) {
    if (key == "Highlight") {
        settings_unescape(value, k.highlight);
        return true;
    }
    if (key == "Timestamps") {
        // A number, as the integer keys are read: anything but 0 is on.
        std::size_t i = value.starts_with('+') || value.starts_with('-') ? 1 : 0;
        bool nonzero = false, digits = false;
        // Stops at the first other character: "10x" is on, "-0" and "x1" are off. Only whether a
        // nonzero digit came is kept, not the value, so a long number cannot overflow.
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
            digits = true;
            nonzero = nonzero || value[i] != '0';
        }
        k.timestamps = digits && nonzero;
        return true;
    }
    // 0 means no macro key and falls through to false; Macro1 lands at index 0.
    if (const int n = macro_number(key)) {
        settings_unescape(value, k.macros[n - 1]);
        return true;
    }
    return false;
}

void session_keys_lines(const session_keys& k, std::span<session_key_line, SESSION_KEY_COUNT> out) {
    session_key_line& h = out[0];
    std::snprintf(h.key.data(), h.key.size(), "Highlight");
    settings_escape(k.highlight.data(), h.value);
    h.is_default = k.highlight[0] == '\0';
    for (int n = 1; n <= MACRO_COUNT; ++n) {
        // Macro n sits at out[n], since Highlight holds out[0]; Timestamps follows the last macro
        // at SESSION_KEY_COUNT - 1.
        session_key_line& m = out[n];
        std::snprintf(m.key.data(), m.key.size(), "Macro%d", n);
        settings_escape(k.macros[n - 1].data(), m.value);
        m.is_default = k.macros[n - 1][0] == '\0';
    }
    session_key_line& t = out[SESSION_KEY_COUNT - 1];
    std::snprintf(t.key.data(), t.key.size(), "Timestamps");
    std::snprintf(t.value.data(), t.value.size(), "%d", k.timestamps ? 1 : 0);
    t.is_default = !k.timestamps;
}

std::string_view session_macro(const session_keys& k, int n) {
    // Checked before n - 1 is used as an index. The view returned below points into k and holds
    // only while k lives unchanged.
    if (n < 1 || n > MACRO_COUNT) return {};
    return k.macros[n - 1].data();
}
