// The user names and passwords that the node accepts.
#pragma once

#include <string>
#include <string_view>

// Adds "user:password" (split at the first ':'). Returns false if the user
// name is empty, either part is too long, or the table is full.
bool accounts_add(std::string_view entry);

// Reads a file of "user:password" lines; blank lines and lines starting with
// '#' are skipped. Returns false (and why, in `error`) on a bad file.
bool accounts_load(const std::string& path, std::string& error);

// Whether a login is accepted. With no accounts configured, every non-empty
// user name is accepted with any password. User names are compared without
// regard to letter case (callsigns), passwords exactly.
bool accounts_check(std::string_view user, std::string_view password);

int accounts_count();
void accounts_clear();
