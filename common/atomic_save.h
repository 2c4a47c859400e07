// Replacing a settings file whole, for both clients: the new text goes to a
// file beside the old one, which is renamed over it only once it is complete,
// so that a failure at any step leaves the old file as it was.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <sys/types.h>

inline constexpr int SAVE_PATH_BYTES = 4096;

enum class save_status {
    saved,
    link_not_owned,  // a link on the way belongs to another user: not followed
    link_unresolved, // a loop of links, or a name too long to follow
    not_regular,     // a FIFO, a device or a directory: never written over
    failed,          // `error` says why; the old file is as it was
};

// One save, owned by the caller: what it wrote, or why it did not.
struct atomic_save {
    save_status status;
    int error; // the errno of a failed step
    // The file written: the path itself, or the end of its chain of links, so
    // that a link stays a link.
    char target[SAVE_PATH_BYTES];
    // A link that was refused, and its owner.
    char link[SAVE_PATH_BYTES];
    uid_t link_owner;
    // The text held a password and the file was readable by group or others:
    // it is now 0600.
    bool made_private;
    // No new file could be made beside it, so it was written over in place.
    bool in_place;
};

// Finds the file that a save of `path` writes. A link is followed only when
// it belongs to this user or to root (the kernel's rule for links in sticky
// folders), so that another user's link in a shared folder never sends the
// settings, passwords and all, into a file of that user's choosing. False,
// with the status saying why, when the save must not go on.
[[nodiscard]] bool save_resolve(atomic_save& s, const char* path);

// Replaces s.target (from save_resolve) by `text`. A new file is 0600; an
// existing one keeps its mode and owner, except that a text holding a
// password never goes into a file that group or others can read. When the
// folder takes no new file, the file is written over in place, its old text
// read into `old_room` first and put back should the write fail (a file
// larger than `old_room` is then not saved). False when the old file is left
// as it was.
[[nodiscard]] bool save_replace(atomic_save& s, std::string_view text, bool holds_password,
                                std::span<char> old_room);

// The reason for a refused link: "LINK is a symbolic link owned by NAME
// (uid N), not by you; the save does not write through it". Returns the
// length as snprintf does.
int save_link_refusal(const atomic_save& s, char* buf, std::size_t size);
// The notice for a file made private: "FILE holds passwords and could be read
// by others: it is now readable by you only (0600)".
int save_private_notice(const atomic_save& s, char* buf, std::size_t size);
