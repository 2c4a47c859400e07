// The user names and passwords that the node accepts.
#include "accounts.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Field widths as a client keeps them: 79 characters and a NUL.
constexpr size_t field_size = 80;
constexpr int max_accounts = 64;

struct account {
    char user[field_size];
    char password[field_size];
};

std::array<account, max_accounts> accounts;
// Slots below this count are in use; accounts_add fills the next one, and the others are never
// read.
int num_accounts = 0;

} // namespace

// Nothing is stored until every test has passed. A name given twice takes two slots, and
// accounts_check then accepts either password.
bool accounts_add(std::string_view entry) {
    size_t colon = entry.find(':');
    // The colon is required, but the password after it may be empty: "bob:" is accepted.
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view user = entry.substr(0, colon);
    std::string_view password = entry.substr(colon + 1);
    // The comparison leaves room for the NUL: 79 characters pass, 80 do not.
    if (user.size() >= field_size || password.size() >= field_size) return false;
    if (num_accounts >= max_accounts) return false;
    account& a = accounts[num_accounts++];
    memcpy(a.user, user.data(), user.size());
    a.user[user.size()] = '\0';
    memcpy(a.password, password.data(), password.size());
    a.password[password.size()] = '\0';
    return true;
}

// The entries above a bad line stay in the table when this returns false.
bool accounts_load(const std::string& path, std::string& error) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        error = "cannot read the accounts file " + path;
        return false;
    }
    char line[512];
    int number = 0;
    bool ok = true;
    while (ok && fgets(line, sizeof line, f)) {
        number++;
        size_t len = strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        if (len == 0 || line[0] == '#') continue;
        if (!accounts_add(std::string_view(line, len))) {
            error = path + ":" + std::to_string(number) + ": not a user:password line";
            ok = false;
        }
    }
    fclose(f);
    return ok;
}

bool accounts_check(std::string_view user, std::string_view password) {
    if (user.empty()) return false;
    if (num_accounts == 0) return true;
    for (int i = 0; i < num_accounts; i++) {
        const account& a = accounts[i];
        // A view need not end in a NUL, so the lengths are compared first and strncasecmp is
        // bounded by them; "bob" then does not match a stored "bobby".
        if (strlen(a.user) == user.size() && strncasecmp(a.user, user.data(), user.size()) == 0 &&
            std::string_view(a.password) == password)
            return true;
    }
    return false;
}

int accounts_count() {
    return num_accounts;
}

void accounts_clear() {
    // Lookups stop at the count, so emptying the table needs no more than this.
    num_accounts = 0;
}
