// A text file to be sent to the node: read whole into the caller's room,
// refused when it holds NUL bytes or is over 1 MiB, and split into lines
// that are sent with CR line ends.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

inline constexpr std::size_t TEXT_FILE_MAX = 1024 * 1024;

// Why a text is not sent, or nullptr when it may be: "it holds NUL bytes",
// "it is over 1 MiB".
[[nodiscard]] const char* text_file_refusal(std::string_view text);
// Reads the regular file `path` into `room` (TEXT_FILE_MAX bytes hold any
// file that is sent) without ever waiting on a FIFO or a device. False with
// the reason in `reason` ("it is not a regular file", the system's text for
// a failed open or read, or text_file_refusal's) when it is not sent.
[[nodiscard]] bool text_file_read(const char* path, std::span<char> room, std::size_t& len,
                                  std::span<char> reason);
// Takes the next line from `rest`, without its end: LF, CR LF and a lone CR
// each end a line, and a last line needs none. An empty line is a line (it
// goes out as a lone CR). False when nothing is left.
[[nodiscard]] bool text_next_line(std::string_view& rest, std::string_view& line);
// The number of lines text_next_line gives for `text`.
[[nodiscard]] int text_line_count(std::string_view text);
