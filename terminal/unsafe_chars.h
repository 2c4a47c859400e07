// Characters that text from the node must never bring to the terminal as
// they are: they are shown as one "?" each.
#pragma once

// C1 controls (U+0080 to U+009F, also when they come from a Latin-1 byte)
// make many terminals start an escape sequence; the bidirectional and format
// controls (zero-width characters, marks, embeddings and overrides,
// invisible operators, the byte order mark) reorder or hide the text around
// them, so that what is shown is not what was sent.
[[nodiscard]] constexpr bool shows_as_placeholder(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}
