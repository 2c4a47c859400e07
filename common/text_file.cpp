// Reading and splitting a text file for sending.
#include "text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void say(std::span<char> reason, const char* text) {
    if (!reason.empty()) std::snprintf(reason.data(), reason.size(), "%s", text);
}

} // namespace

const char* text_file_refusal(std::string_view text) {
    if (text.size() > TEXT_FILE_MAX) return "it is over 1 MiB";
    if (text.find('\0') != std::string_view::npos) return "it holds NUL bytes";
    return nullptr;
}

bool text_file_read(const char* path, std::span<char> room, std::size_t& len,
                    std::span<char> reason) {
    // Refusals before the read loop leave len at 0, but one during or after it leaves the count
    // read so far, so go by the return value.
    len = 0;
    // O_NONBLOCK: a FIFO opens at once and is then refused by its type.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        say(reason, std::strerror(errno));
        return false;
    }
    struct stat st;
    // Asks the open descriptor rather than the path, so the file checked is the one read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        say(reason, "it is not a regular file");
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > TEXT_FILE_MAX ||
        room.size() < TEXT_FILE_MAX) {
        close(fd);
        say(reason, st.st_size > static_cast<off_t>(TEXT_FILE_MAX) ? "it is over 1 MiB"
                                                                   : "no room to read it");
        return false;
    }
    // One byte past the limit tells a file that grew since fstat.
    char probe;
    for (;;) {
        // Once room is full, want is 0 and a single byte is read into probe: end of file then
        // means the text fit exactly, a byte means it is too long.
        const std::size_t want = len < room.size() ? room.size() - len : 0;
        const ssize_t n = want ? read(fd, room.data() + len, want) : read(fd, &probe, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so it is saved first.
            const int err = errno;
            close(fd);
            say(reason, std::strerror(err));
            return false;
        }
        if (n == 0) break;
        if (!want) {
            close(fd);
            say(reason, "it is over 1 MiB");
            return false;
        }
        len += static_cast<std::size_t>(n);
    }
    close(fd);
    // NUL bytes show only once the text is read; the size is tested again because room may be
    // larger than TEXT_FILE_MAX.
    if (const char* why = text_file_refusal(std::string_view(room.data(), len))) {
        say(reason, why);
        return false;
    }
    return true;
}

bool text_next_line(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = rest;
        rest = {};
        return true;
    }
    line = rest.substr(0, end);
    std::size_t skip = end + 1;
    // CR LF counts as one end, LF CR as two: "a\r\nb" gives a and b, "a\n\rb" an empty line
    // between them.
    if (rest[end] == '\r' && skip < rest.size() && rest[skip] == '\n') ++skip;
    rest.remove_prefix(skip);
    return true;
}

// text is a copy of the caller's view, so using it up here leaves the caller's own in place.
int text_line_count(std::string_view text) {
    int n = 0;
    std::string_view line;
    while (text_next_line(text, line)) ++n;
    return n;
}
