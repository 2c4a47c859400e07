// Two ways for a test to make a write fail part way: a small file system of
// its own, full after a few blocks, and a limit on the size of the files this
// process may write. Each is put back when it goes out of scope, so that a
// test that returns early leaves nothing mounted and no limit behind. Free of
// GoogleTest, as temp_dir.h is.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <utility>

// A tmpfs of `size` (as mount's size= option: "64k") mounted on the existing
// directory `dir`, with `more_options` ("mode=0700") and mount `flags`. Without
// the right to mount, ok() is false and error() says why.
class small_tmpfs {
  public:
    small_tmpfs(std::string dir, std::string_view size, std::string_view more_options = "",
                unsigned long flags = 0)
        : dir_(std::move(dir)) {
        std::string options = "size=" + std::string(size);
        if (!more_options.empty()) options += "," + std::string(more_options);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", flags, options.c_str()) == 0;
        if (!mounted_) error_ = errno;
    }
    // Still mounted (a test that ended early): detached, even while a file on it is open.
    ~small_tmpfs() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;

    bool ok() const { return mounted_; }
    int error() const { return error_; }

    // Unmounts it now, trying `tries` times 100 ms apart while it is busy (a
    // program that used it may still be ending); whether it was unmounted.
    bool unmount(int tries = 1) {
        for (int i = 0; mounted_ && i < tries; ++i) {
            if (i > 0) {
                timespec pause{0, 100'000'000};
                nanosleep(&pause, nullptr);
            }
            mounted_ = umount(dir_.c_str()) != 0;
        }
        return !mounted_;
    }

  private:
    std::string dir_;
    bool mounted_ = false;
    int error_ = 0;
};

// A file system of `kib` KiB in blocks of 1 KiB (ext2 in an image file
// beside `dir`, loop-mounted on it). Unlike a tmpfs, whose pages are 4 KiB,
// it runs out of room within the size of a settings file. Needs root,
// mkfs.ext2 and a loop device: without them ok() is false and why() says why.
class small_block_fs {
  public:
    small_block_fs(std::string dir, int kib) : dir_(std::move(dir)), image_(dir_ + ".img") {
        if (geteuid() != 0) {
            why_ = "needs root to mount";
            return;
        }
        const std::string cmd = "truncate -s " + std::to_string(kib) + "K '" + image_ +
                                "' && mkfs.ext2 -q -F -b 1024 -m 0 '" + image_ +
                                "' >/dev/null 2>&1 && mount -o loop '" + image_ + "' '" + dir_ +
                                "' >/dev/null 2>&1";
        mounted_ = std::system(cmd.c_str()) == 0;
        if (!mounted_) why_ = "mkfs.ext2 or mount -o loop failed";
    }
    // The loop device goes with the last use of the mount.
    ~small_block_fs() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        unlink(image_.c_str());
    }
    small_block_fs(const small_block_fs&) = delete;
    small_block_fs& operator=(const small_block_fs&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Takes every block that is left, with a file of its own.
    void fill() const {
        FILE* f = std::fopen((dir_ + "/filler").c_str(), "wb");
        if (!f) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(1024, 'x');
        for (int i = 0; i < 1 << 20 && std::fwrite(block.data(), 1, block.size(), f) > 0; ++i) {
        }
        std::fclose(f);
    }

  private:
    std::string dir_, image_, why_;
    bool mounted_ = false;
};

// Lowers the largest file this process may write to `bytes` for as long as
// it lives; a write past it fails with EFBIG (SIGXFSZ is ignored meanwhile).
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        saved_ = true;
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~file_size_limit() { restore(); }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

    bool ok() const { return ok_; }

    // Puts the old limit and SIGXFSZ handler back now; whether the limit was put back.
    bool restore() {
        if (restored_) return restored_ok_;
        restored_ = true;
        restored_ok_ = saved_ && setrlimit(RLIMIT_FSIZE, &old_) == 0;
        std::signal(SIGXFSZ, old_handler_);
        return restored_ok_;
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
    bool saved_ = false, ok_ = false, restored_ = false, restored_ok_ = false;
};
