// The atomic save that both clients use: the file written beside and renamed
// over, links kept and followed only when they are the user's or root's, the
// mode kept (private where a password would be readable by others), and the
// save in place that puts the old text back when it fails.
#include "atomic_save.h"
#include "small_fs.h"
#include "temp_dir.h"
#include "test_files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t nobody = 65534;

// Room for an old text put back by a save in place.
std::array<char, 4096> old_room;

// Resolves and replaces `path` by `text`; the save's record is left in `s`.
bool save(atomic_save& s, const std::string& path, std::string_view text,
          bool holds_password = false) {
    return save_resolve(s, path.c_str()) && save_replace(s, text, holds_password, old_room);
}

// Runs `body` with the rights of an ordinary user: as root in a forked child
// that becomes uid and gid 65534 (root may write anywhere), otherwise here.
// Returns what body returns, or -1 when the child did not end by itself.
int as_ordinary_user(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(20);
        if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
            _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class AtomicSave : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ini = dir.file("settings.ini");
        old_mask = umask(022);
    }
    void TearDown() override { umask(old_mask); }
    temp_dir dir{"dorlink-save"};
    std::string ini;
    mode_t old_mask = 0;
};

TEST_F(AtomicSave, ReplacesTheFileKeepingItsModeAndALinkStaysALink) {
    ASSERT_EQ(mkdir(dir.file("dotfiles").c_str(), 0700), 0);
    const std::string real = dir.file("dotfiles/real.ini");
    struct Case {
        const char* name;
        const char* link_text; // nullptr: the settings file itself
        bool exists;
        int mode;   // of the existing file
        int expect; // after the save
    };
    const Case cases[] = {
        {"a new file is for its owner only", nullptr, false, 0, 0600},
        {"an existing file keeps its mode", nullptr, true, 0640, 0640},
        {"absolute link", "ABSOLUTE", true, 0604, 0604},
        {"relative link", "dotfiles/real.ini", true, 0644, 0644},
        {"link to a link", "second-link", true, 0640, 0640},
        {"link to a missing file", "dotfiles/real.ini", false, 0, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(ini.c_str());
        unlink(real.c_str());
        unlink(dir.file("second-link").c_str());
        const std::string written = c.link_text ? real : ini;
        if (c.exists) {
            ASSERT_TRUE(write_file(written, "old\n"));
            ASSERT_EQ(chmod(written.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        if (c.link_text) {
            const std::string text = std::string(c.link_text) == "ABSOLUTE" ? real : c.link_text;
            ASSERT_EQ(symlink(text.c_str(), ini.c_str()), 0);
            if (text == "second-link") {
                ASSERT_EQ(symlink(real.c_str(), dir.file("second-link").c_str()), 0);
            }
        }
        atomic_save s;
        ASSERT_TRUE(save(s, ini, "new\n"));
        EXPECT_EQ(s.status, save_status::saved);
        EXPECT_EQ(s.target, written);
        EXPECT_FALSE(s.in_place);
        EXPECT_EQ(read_file(written), "new\n");
        EXPECT_EQ(file_mode(written), c.expect);
        EXPECT_EQ(is_link(ini), c.link_text != nullptr);
        EXPECT_EQ(dir_entries(dir.file("dotfiles")),
                  c.link_text ? std::vector<std::string>{"real.ini"} : std::vector<std::string>{})
            << "nothing left beside the file";
    }
}

// A password never goes into a file that group or others can read: the save
// makes such a file 0600 and says so; a file without one keeps its mode.
TEST_F(AtomicSave, APasswordMakesAFileOthersCanReadPrivate) {
    struct Case {
        const char* name;
        int mode;
        bool password;
        bool through_link;
        int expect;
        bool made_private;
    };
    const Case cases[] = {
        {"0644 with a password", 0644, true, false, 0600, true},
        {"0640 with a password", 0640, true, false, 0600, true},
        {"0604 with a password", 0604, true, false, 0600, true},
        {"0600 with a password stays", 0600, true, false, 0600, false},
        {"0700 stays as it is", 0700, true, false, 0700, false},
        {"0644 without a password keeps its mode", 0644, false, false, 0644, false},
        {"the link's target is made private", 0644, true, true, 0600, true},
    };
    const std::string real = dir.file("real.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(ini.c_str());
        unlink(real.c_str());
        const std::string written = c.through_link ? real : ini;
        ASSERT_TRUE(write_file(written, "old\n"));
        ASSERT_EQ(chmod(written.c_str(), static_cast<mode_t>(c.mode)), 0);
        if (c.through_link) {
            ASSERT_EQ(symlink("real.ini", ini.c_str()), 0);
        }
        atomic_save s;
        ASSERT_TRUE(save(s, ini, "Password=s3cret\n", c.password));
        EXPECT_EQ(file_mode(written), c.expect);
        EXPECT_EQ(s.made_private, c.made_private);
        EXPECT_EQ(is_link(ini), c.through_link);
        if (c.made_private) {
            char notice[SAVE_PATH_BYTES + 128];
            save_private_notice(s, notice, sizeof notice);
            EXPECT_EQ(std::string(notice), written +
                                               " holds passwords and could be read by others: it "
                                               "is now readable by you only (0600)");
        }
    }
}

// In a folder that others may write to, another user can put a link in place
// of the settings file; the save must not write through it into the file it
// names, while a link of the user's own, or root's, is followed.
TEST_F(AtomicSave, ALinkThatAnotherUserOwnsIsNotFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only root can make a link that another user owns";
    const std::string real = dir.file("notes.txt");
    ASSERT_TRUE(write_file(real, "my notes\n"));
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    const std::string own = dir.file("own-link");
    struct Case {
        const char* name;
        bool chain; // the settings file is the user's link to the other's link
    };
    for (const Case& c : {Case{"the settings file itself", false}, Case{"further on", true}}) {
        SCOPED_TRACE(c.name);
        unlink(ini.c_str());
        unlink(own.c_str());
        const std::string planted = c.chain ? own : ini;
        ASSERT_EQ(symlink(real.c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), nobody, nobody), 0);
        if (c.chain) {
            ASSERT_EQ(symlink("own-link", ini.c_str()), 0);
        }
        atomic_save s;
        EXPECT_FALSE(save(s, ini, "Password=s3cret\n", true));
        EXPECT_EQ(s.status, save_status::link_not_owned);
        EXPECT_EQ(s.link, planted);
        EXPECT_EQ(s.link_owner, nobody);
        char why[SAVE_PATH_BYTES + 256];
        save_link_refusal(s, why, sizeof why);
        const std::string reason = why;
        EXPECT_EQ(reason.rfind(planted + " is a symbolic link owned by ", 0), 0u) << reason;
        EXPECT_NE(reason.find("uid 65534"), std::string::npos) << reason;
        EXPECT_EQ(read_file(real), "my notes\n");
        EXPECT_EQ(file_mode(real), 0644);
        struct stat st;
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(st.st_uid, nobody);
    }
    // A link that root owns is followed, as the kernel follows it.
    unlink(ini.c_str());
    ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
    atomic_save s;
    EXPECT_TRUE(save(s, ini, "new\n"));
    EXPECT_EQ(read_file(real), "new\n");
}

TEST_F(AtomicSave, WhatCannotBeWrittenOverIsLeftAsItWas) {
    struct Case {
        const char* name;
        int (*make)(const char* path);
        save_status status;
        int error;
    };
    const Case cases[] = {
        {"a loop of links", [](const char* p) { return symlink("settings.ini", p); },
         save_status::link_unresolved, ELOOP},
        {"a FIFO", [](const char* p) { return mkfifo(p, 0600); }, save_status::not_regular, 0},
        {"a directory", [](const char* p) { return mkdir(p, 0700); }, save_status::not_regular, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(ini);
        ASSERT_EQ(c.make(ini.c_str()), 0);
        struct stat before, after;
        ASSERT_EQ(lstat(ini.c_str(), &before), 0);
        atomic_save s;
        EXPECT_FALSE(save(s, ini, "new\n"));
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.error, c.error);
        ASSERT_EQ(lstat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"settings.ini"});
    }
    remove_tree(ini);
}

// The owner's own read-only mark counts: the file is not replaced, even where
// the folder would let it be.
TEST_F(AtomicSave, AReadOnlyFileIsNotReplaced) {
    ASSERT_TRUE(write_file(ini, "old\n"));
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(ini.c_str(), nobody, nobody), 0);
    }
    const std::string path = ini;
    EXPECT_EQ(as_ordinary_user([&] {
                  atomic_save s;
                  if (save(s, path, "new\n")) return 1;
                  return s.status == save_status::failed && s.error == EACCES ? 0 : 2;
              }),
              0);
    EXPECT_EQ(read_file(ini), "old\n");
    EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"settings.ini"});
}

// A write that fails part way (a full disk; here a limit on the size of the
// files this process writes) leaves the old file whole and nothing beside it.
TEST_F(AtomicSave, AWriteThatFailsLeavesTheOldFileWhole) {
    ASSERT_TRUE(write_file(ini, "old\n"));
    atomic_save s;
    bool saved;
    {
        file_size_limit limit(100);
        ASSERT_TRUE(limit.ok());
        saved = save(s, ini, std::string(300, 'n'));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(s.status, save_status::failed);
    EXPECT_EQ(s.error, EFBIG);
    EXPECT_EQ(read_file(ini), "old\n");
    EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"settings.ini"});
}

// A folder that takes no new file, around a file that may be written: the
// file is written over in place; should that fail, its old text is put back
// (the in-place write used to cut the file first and leave it empty).
TEST_F(AtomicSave, InAFolderThatTakesNoNewFileTheFileIsWrittenInPlaceOrKeepsItsText) {
    struct Case {
        const char* name;
        std::string text;
        rlim_t limit; // 0: none
        std::size_t room;
        int mode_before;
        bool password;
        int expect; // 0: saved, else the errno
        int mode_after;
    };
    const std::string old_text = "[Host1]\nHost=node\nPassword=old\n";
    const Case cases[] = {
        {"saved in place", "new\n", 0, old_room.size(), 0666, false, 0, 0666},
        {"a longer text that does not fit puts the old text back", std::string(3000, 'n'), 1000,
         old_room.size(), 0666, false, EFBIG, 0666},
        {"an old text larger than its room is not written over", "new\n", 0, 8, 0666, false, EFBIG,
         0666},
        {"a password makes it private in place too", "Password=x\n", 0, old_room.size(), 0666, true,
         0, 0600},
    };
    const std::string path = ini;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        unlink(ini.c_str());
        ASSERT_TRUE(write_file(ini, old_text));
        ASSERT_EQ(chmod(ini.c_str(), static_cast<mode_t>(c.mode_before)), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(ini.c_str(), nobody, nobody), 0);
        }
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        const int got = as_ordinary_user([&] {
            file_size_limit limit(c.limit ? c.limit : RLIM_INFINITY);
            atomic_save s;
            if (!save_resolve(s, path.c_str())) return 101;
            const bool saved =
                save_replace(s, c.text, c.password, std::span(old_room.data(), c.room));
            if (!s.in_place) return 102;
            if (saved != (s.status == save_status::saved)) return 103;
            if (s.made_private != (c.mode_after != c.mode_before)) return 104;
            return saved ? 0 : s.error;
        });
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ(read_file(ini), c.expect == 0 ? c.text : old_text);
        EXPECT_EQ(file_mode(ini), c.mode_after);
        EXPECT_EQ(dir_entries(dir.path()), std::vector<std::string>{"settings.ini"});
    }
}

} // namespace
