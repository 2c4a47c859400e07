// The 100 colours behind the colour codes of a line, and the code byte rule.
#pragma once

#include <array>
#include <cstdint>

namespace colours_detail {
constexpr std::array<std::uint32_t, 5> levels{0, 64, 128, 192, 255};
constexpr std::array<std::uint32_t, 4> blues{0, 128, 192, 255};

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}

constexpr std::array<std::uint32_t, 100> make_colours() {
    std::array<std::uint32_t, 100> c{};
    c[0] = rgb(0, 0, 0);
    for (int n = 1; n < 100; ++n) {
        int k = n - 1;
        c[n] = rgb(levels[k / 20], levels[(k / 4) % 5], blues[k % 4]);
    }
    // Two entries of the palette as it has always been shipped differ from the rule.
    c[24] = rgb(0, 0, 255);
    c[80] = rgb(192, 248, 255);
    return c;
}
} // namespace colours_detail

// Entry i is the foreground of colour tag i: red in the low byte, then green, then blue.
inline constexpr std::array<std::uint32_t, 100> Colours = colours_detail::make_colours();

inline constexpr int ColourTagCount = 100;

constexpr unsigned colour_red(std::uint32_t c) {
    return c & 0xff;
}
constexpr unsigned colour_green(std::uint32_t c) {
    return (c >> 8) & 0xff;
}
constexpr unsigned colour_blue(std::uint32_t c) {
    return (c >> 16) & 0xff;
}

// The tag that the code byte after an ESC at the start of a line selects, or -1 for none.
constexpr int colour_tag_for_code(unsigned char code) {
    return code >= 10 && code <= 109 ? code - 10 : -1;
}
