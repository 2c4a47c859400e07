// The atomic save of the settings file: resolve the links, write beside,
// rename over; in place, with the old text put back, where nothing can be
// made beside it.
#include "atomic_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of `data` at `offset`; false on any error.
bool write_all_at(int fd, const char* data, std::size_t len, off_t offset) {
    while (len > 0) {
        ssize_t n = pwrite(fd, data, len, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC; // a write that takes nothing has no room
            return false;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Reads the whole file into `room`; false with EFBIG when it does not fit.
bool read_all(int fd, std::span<char> room, std::size_t& len) {
    len = 0;
    for (;;) {
        if (len == room.size()) {
            char probe;
            ssize_t more = pread(fd, &probe, 1, static_cast<off_t>(len));
            if (more < 0 && errno == EINTR) continue;
            if (more == 0) return true;
            if (more > 0) errno = EFBIG;
            return false;
        }
        ssize_t n = pread(fd, room.data() + len, room.size() - len, static_cast<off_t>(len));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        len += static_cast<std::size_t>(n);
    }
}

// Whether this process may write the file, by its effective user and group.
bool writable(const char* path) {
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool fail(atomic_save& s, int error) {
    s.status = save_status::failed;
    s.error = error ? error : ENOSPC; // a write that failed without saying why ran out of room
    return false;
}

// Flushes the directory entry of a finished rename to the disk; best effort.
void sync_directory_of(const char* path) {
    char dir[SAVE_PATH_BYTES];
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        std::snprintf(dir, sizeof dir, ".");
    else if (slash == path)
        std::snprintf(dir, sizeof dir, "/");
    else
        std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The mode a save gives a file of `mode`: its own, or 0600 where it would let
// group or others read a password.
mode_t saved_mode(atomic_save& s, mode_t mode, bool holds_password) {
    mode &= 07777;
    if (holds_password && (mode & 077) != 0) {
        s.made_private = true;
        return 0600;
    }
    return mode;
}

// Writes `text` over the file itself. The old text is read first and written
// back should the new one not fit; the file is never cut short before the new
// text is whole in it, so that the blocks it holds stay its own.
bool rewrite_in_place(atomic_save& s, std::string_view text, bool holds_password,
                      std::span<char> old_room) {
    s.in_place = true;
    int fd = open(s.target, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return fail(s, errno);
    struct stat st;
    std::size_t old_len = 0;
    if (fstat(fd, &st) != 0 || !read_all(fd, old_room, old_len)) {
        const int error = errno;
        close(fd);
        return fail(s, error);
    }
    const mode_t mode = saved_mode(s, st.st_mode, holds_password);
    // The password must not be readable by others for a moment either.
    bool ok = (mode == (st.st_mode & 07777) || fchmod(fd, mode) == 0) &&
              write_all_at(fd, text.data(), text.size(), 0) && fsync(fd) == 0 &&
              ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
    if (!ok) {
        const int error = errno;
        if (write_all_at(fd, old_room.data(), old_len, 0) &&
            ftruncate(fd, static_cast<off_t>(old_len)) == 0)
            fsync(fd);
        errno = error;
    }
    const int error = errno;
    if (close(fd) != 0 && ok) return fail(s, errno);
    if (!ok) return fail(s, error);
    s.status = save_status::saved;
    return true;
}

} // namespace

bool save_resolve(atomic_save& s, const char* path) {
    s = atomic_save{};
    s.status = save_status::link_unresolved;
    s.error = ELOOP;
    char* target = s.target;
    const std::size_t size = sizeof s.target;
    if (std::snprintf(target, size, "%s", path) >= static_cast<int>(size)) {
        s.error = ENAMETOOLONG;
        return false;
    }
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(target, &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (stat(target, &st) == 0 && !S_ISREG(st.st_mode)) {
                s.status = save_status::not_regular;
                s.error = 0;
                return false;
            }
            s.status = save_status::saved;
            s.error = 0;
            return true;
        }
        if (st.st_uid != geteuid() && st.st_uid != 0) {
            std::snprintf(s.link, sizeof s.link, "%s", target);
            s.link_owner = st.st_uid;
            s.status = save_status::link_not_owned;
            s.error = EPERM;
            return false;
        }
        char link[SAVE_PATH_BYTES];
        ssize_t n = readlink(target, link, sizeof link - 1);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof link - 1) {
            s.error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link[n] = '\0';
        if (link[0] == '/') {
            if (std::snprintf(target, size, "%s", link) >= static_cast<int>(size)) {
                s.error = ENAMETOOLONG;
                return false;
            }
        } else {
            // A relative link is relative to the directory of the link.
            char* slash = std::strrchr(target, '/');
            std::size_t dir_len = slash ? static_cast<std::size_t>(slash - target) + 1 : 0;
            if (dir_len + static_cast<std::size_t>(n) >= size) {
                s.error = ENAMETOOLONG;
                return false;
            }
            std::memmove(target + dir_len, link, static_cast<std::size_t>(n) + 1);
        }
    }
    return false;
}

bool save_replace(atomic_save& s, std::string_view text, bool holds_password,
                  std::span<char> old_room) {
    s.made_private = false;
    s.in_place = false;
    const char* target = s.target;
    // A settings file that its owner made read-only stays as it is.
    if (access(target, F_OK) == 0 && !writable(target)) return fail(s, EACCES);
    char tmp[SAVE_PATH_BYTES + 16];
    if (std::snprintf(tmp, sizeof tmp, "%s.tmpXXXXXX", target) >= static_cast<int>(sizeof tmp))
        return fail(s, ENAMETOOLONG);
    int fd = mkostemp(tmp, O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A directory that takes no new file, around a file that may be
        // written: saving in place is better than not saving at all.
        if ((error == EACCES || error == EPERM) && writable(target))
            return rewrite_in_place(s, text, holds_password, old_room);
        return fail(s, error);
    }
    // The new file is 0600 from mkostemp; an old file's mode and owner carry over.
    bool ok = true;
    struct stat old;
    if (stat(target, &old) == 0) {
        ok = fchmod(fd, saved_mode(s, old.st_mode, holds_password)) == 0;
        // Saving someone else's file as root must not hand it over to root.
        if (ok && (old.st_uid != geteuid() || old.st_gid != getegid()))
            ok = fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM;
    }
    ok = ok && write_all_at(fd, text.data(), text.size(), 0) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && rename(tmp, target) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp);
        s.made_private = false;
        return fail(s, error);
    }
    sync_directory_of(target);
    s.status = save_status::saved;
    s.error = 0;
    return true;
}

int save_link_refusal(const atomic_save& s, char* buf, std::size_t size) {
    const passwd* pw = getpwuid(s.link_owner);
    char owner[64];
    if (pw && pw->pw_name)
        std::snprintf(owner, sizeof owner, "%s (uid %u)", pw->pw_name,
                      static_cast<unsigned>(s.link_owner));
    else
        std::snprintf(owner, sizeof owner, "uid %u", static_cast<unsigned>(s.link_owner));
    return std::snprintf(buf, size,
                         "%s is a symbolic link owned by %s, not by you; the save does not write "
                         "through it",
                         s.link, owner);
}

int save_private_notice(const atomic_save& s, char* buf, std::size_t size) {
    return std::snprintf(buf, size,
                         "%s holds passwords and could be read by others: it is now readable by "
                         "you only (0600)",
                         s.target);
}
