// How text given to the input entry at once (a paste, a drop) is cut into
// pieces that the entry holds, and the message that tells of a cut. Knows
// nothing of the toolkit.
#pragma once

#include <cstddef>
#include <string_view>

// The entry keeps its text in a buffer of at most 65,535 bytes, one of them a
// NUL: at most this many bytes of text, whatever its own length limit.
inline constexpr std::size_t EntryTextBytes = 65534;
// The limit that the message names when the entry has none of its own.
inline constexpr int EntryNominalChars = 65535;

// Characters in UTF-8 text: the bytes that do not continue a character.
[[nodiscard]] std::size_t utf8_chars(std::string_view text);

// Whether the entry holds `text` whole: at most `max_chars` characters (0 for
// no limit of its own) and at most EntryTextBytes bytes.
[[nodiscard]] bool entry_holds(std::string_view text, int max_chars);

// The length in bytes of the longest start of `text` that the entry holds,
// never cutting a character in two.
[[nodiscard]] std::size_t entry_piece(std::string_view text, int max_chars);

// "Pasted text cut to N characters", N being `max_chars`, or 65,535 without a
// limit of its own, with its thousands set apart by commas.
inline constexpr std::size_t CutMessageSize = 64;
void format_cut_message(char (&out)[CutMessageSize], int max_chars);
