// The macro text: escapes, variables and lines, all into caller-owned room.
#include "macro_text.h"

#include <cstdio>

// Converts macro text to and from its escaped settings form, fills in its variables and splits it
// into lines. The functions that write into `out` keep one byte free for the NUL, and write
// nothing when `out` is empty. Counting the lines runs the same splitter that hands them out, so
// the two agree on what a line is.
std::size_t settings_escape(std::string_view value, std::span<char> out) {
    if (out.empty()) return 0;
    std::size_t n = 0;
    bool leading = true;
    for (char c : value) {
        char pair = 0;
        switch (c) {
        case '\\': pair = '\\'; break;
        case '\n': pair = 'n'; break;
        case '\r': pair = 'r'; break;
        case '\t': pair = 't'; break;
        case ' ': pair = leading ? 's' : 0; break;
        default: break;
        }
        // A leading tab leaves `leading` set, so in blank, tab, blank both blanks become \s; after
        // any other byte a blank is copied as it is.
        if (c != ' ' && c != '\t') leading = false;
        // The whole pair is measured before either byte is written: with 4 bytes of room and n = 2
        // a plain byte still fits (3 < 4), a pair does not (4 >= 4).
        if (n + (pair ? 2 : 1) >= out.size()) break;
        if (pair) {
            out[n++] = '\\';
            out[n++] = pair;
        } else
            out[n++] = c;
    }
    out[n] = '\0';
    return n;
}

std::size_t settings_unescape(std::string_view value, std::span<char> out) {
    if (out.empty()) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < value.size() && n + 1 < out.size(); ++i) {
        char c = value[i];
        // A backslash in last place has no partner and is copied; in an unknown pair such as \q
        // the backslash is copied and the q is read next as a plain byte.
        if (c == '\\' && i + 1 < value.size()) {
            char e = 0;
            switch (value[i + 1]) {
            case '\\': e = '\\'; break;
            case 's': e = ' '; break;
            case 'n': e = '\n'; break;
            case 't': e = '\t'; break;
            case 'r': e = '\r'; break;
            default: break;
            }
            if (e) {
                c = e;
                ++i;
            }
        }
        out[n++] = c;
    }
    out[n] = '\0';
    return n;
}

namespace {

// Appends `s` to `out` at `len`; false when it does not all fit (with the NUL).
bool append(std::span<char> out, std::size_t& len, std::string_view s) {
    for (char c : s) {
        if (len + 1 >= out.size()) return false;
        out[len++] = c;
    }
    return true;
}

} // namespace

bool macro_expand(std::string_view text, std::string_view call, const std::tm& local,
                  std::span<char> out, std::size_t& len) {
    len = 0;
    if (out.empty()) return false;
    bool fits = true;
    char stamp[32];
    for (std::size_t i = 0; i < text.size() && fits; ++i) {
        std::string_view rest = text.substr(i);
        // The 4 added below and the loop's own step pass over the five bytes of the name. Only
        // `text` is scanned, so a percent sign within `call` is not expanded.
        if (rest.starts_with("%CALL")) {
            fits = append(out, len, call);
            i += 4;
        } else if (rest.starts_with("%DATE")) {
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday);
            fits = append(out, len, stamp);
            i += 4;
        } else if (rest.starts_with("%TIME")) {
            std::snprintf(stamp, sizeof stamp, "%02d:%02d", local.tm_hour, local.tm_min);
            fits = append(out, len, stamp);
            i += 4;
        } else if (rest.starts_with("%%")) {
            // Both signs are consumed at once, so %%CALL comes out as a literal %CALL.
            fits = append(out, len, "%");
            i += 1;
        } else
            fits = append(out, len, rest.substr(0, 1));
    }
    out[len] = '\0';
    return fits;
}

bool macro_next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    std::size_t lf = rest.find('\n');
    // With no line feed left, `lf` is npos and substr takes the remainder. "a\n\nb" gives "a", ""
    // and "b".
    line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    return true;
}

int macro_line_count(std::string_view text) {
    int n = 0;
    std::string_view line;
    while (macro_next_line(text, line)) ++n;
    return n;
}
