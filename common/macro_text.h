// Macro text: the settings escape of a value (as the graphical client's
// host values are written), the variables %CALL, %DATE, %TIME and %%, and
// the split of a macro into the lines it sends.
#pragma once

#include <cstddef>
#include <ctime>
#include <span>
#include <string_view>

// Room for one macro's text with its NUL, lines joined by "\n".
inline constexpr std::size_t MACRO_BYTES = 1024;
// Room for a macro's text once its variables are filled in.
inline constexpr std::size_t MACRO_EXPANDED_BYTES = 4 * MACRO_BYTES;
inline constexpr int MACRO_COUNT = 12;

// Writes `value` as a settings value: a backslash doubled, the blanks and
// tabs that lead it as \s and \t, and tabs, line feeds and carriage returns
// as \t, \n and \r. The result is cut, never inside an escape, to fit `out`
// with its NUL; returns its length.
std::size_t settings_escape(std::string_view value, std::span<char> out);
// Undoes settings_escape: \\ \s \n \t \r; any other backslash stays as it
// stands. Cut to fit `out` with its NUL; returns the length.
std::size_t settings_unescape(std::string_view value, std::span<char> out);

// Fills in the variables of `text`: %CALL becomes `call`, %DATE the date of
// `local` as YYYY-MM-DD, %TIME its time as HH:MM, %% one percent sign; any
// other percent sign stays. False when the result does not fit `out` (with
// its NUL); `len` is then what fitted.
[[nodiscard]] bool macro_expand(std::string_view text, std::string_view call, const std::tm& local,
                                std::span<char> out, std::size_t& len);
// Takes the next line of a macro's text from `rest` (lines end at "\n"; a
// "\n" at the very end adds no empty line). False when no line is left.
[[nodiscard]] bool macro_next_line(std::string_view& rest, std::string_view& line);
// How many lines macro_next_line gives for `text` (0 for an empty macro).
[[nodiscard]] int macro_line_count(std::string_view text);
