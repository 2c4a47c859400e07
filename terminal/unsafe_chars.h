// Characters that text from elsewhere (the node, the settings file) may carry
// but that must never reach the terminal as they are.
#pragma once

// Whether the code point c is shown as one "?": the C1 controls, which a
// terminal takes as commands, and the bidirectional and format controls,
// which reorder or hide the text around them on the screen.
[[nodiscard]] constexpr bool shows_as_placeholder(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}
