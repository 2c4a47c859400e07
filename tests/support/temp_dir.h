// Scratch directories for tests and fuzzers: a directory removed with
// everything in it at the end, and a home directory of the process's own for
// code that finds its files through HOME. Free of GoogleTest, so that the
// fuzz targets can use it as well.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The names in a directory, without "." and "..", sorted; empty when it cannot be read.
inline std::vector<std::string> dir_entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes path and everything below it; directories that a test made
// unreadable are opened up first. Symbolic links are removed, not followed.
inline void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        chmod(path.c_str(), 0700);
        for (const std::string& name : dir_entries(path)) remove_tree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A new directory <base>/<prefix>-XXXXXX, removed with everything in it at
// the end. The base is TMPDIR when none is given (/tmp when that is unset);
// path() is empty when the directory could not be made.
class temp_dir {
  public:
    explicit temp_dir(std::string_view prefix = "dorlink-test", const char* base = nullptr) {
        if (!base) base = getenv("TMPDIR");
        if (!base || !*base) base = "/tmp";
        std::string tmpl = std::string(base) + "/" + std::string(prefix) + "-XXXXXX";
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~temp_dir() {
        if (!path_.empty()) remove_tree(path_);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// A temp_dir that is HOME of this process while it lives; the HOME from
// before (or none) is put back at the end, so that the next test starts as
// this one did.
class temp_home {
  public:
    explicit temp_home(std::string_view prefix = "dorlink-home", const char* base = nullptr)
        : dir_(prefix, base) {
        if (const char* old = getenv("HOME")) {
            had_home_ = true;
            old_home_ = old;
        }
        if (!dir_.path().empty()) setenv("HOME", dir_.path().c_str(), 1);
    }
    ~temp_home() {
        if (had_home_)
            setenv("HOME", old_home_.c_str(), 1);
        else
            unsetenv("HOME");
    }
    temp_home(const temp_home&) = delete;
    temp_home& operator=(const temp_home&) = delete;

    const std::string& path() const { return dir_.path(); }
    std::string file(std::string_view name) const { return dir_.file(name); }

  private:
    temp_dir dir_;
    bool had_home_ = false;
    std::string old_home_;
};
