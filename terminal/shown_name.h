// Names from outside the program (file names, the terminal's name) as dorlink
// may print them, on the screen or on standard error.
#pragma once

#include <cstddef>
#include <string_view>

// Writes name into out (out_size bytes, NUL-terminated, cut between two
// characters) as the node's text is shown: valid UTF-8 as its characters,
// any other byte from 128 to 255 as the Latin-1 character of its value, and
// a "?" for each control character (C0, DEL, C1) and each bidirectional or
// format control, so that no name can act on the terminal or reorder what
// stands around it. Returns the length written.
size_t shown_name(std::string_view name, char* out, size_t out_size);
