// Fuzz target: the settings file reader and the legacy host list reader, and
// the writer's round trip. The first byte chooses the file (bit 0 set: the
// legacy host list); the rest is its content.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "client.h"
#include "invariants.h"
#include "ports.h"
#include "settings.h"
#include "temp_dir.h"

namespace {

std::string home;
std::string settings_path;
std::string legacy_path;

// A private home, removed at exit: on a memory file system when there is
// one, so that every save stays cheap.
const temp_home& private_home() {
    static const temp_home on_shm("dorlink-fuzz", "/dev/shm");
    if (!on_shm.path().empty()) return on_shm;
    static const temp_home on_tmp("dorlink-fuzz", "/tmp");
    return on_tmp;
}

void set_up_home() {
    home = private_home().path();
    FUZZ_CHECK(!home.empty());
    settings_path = home + "/.ZAVDorlink.ini";
    legacy_path = home + "/.dorlinkrc";
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (size) FUZZ_CHECK(fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(fclose(f) == 0);
}

void fresh_state() {
    client_reset_state();
    ports_reset();
}

std::string saved_text() {
    static char text[CONFIG_TEXT_BYTES];
    int len = format_config(text, sizeof text);
    FUZZ_CHECK(len >= 0);
    return std::string(text, static_cast<size_t>(len));
}

// The save leaves nothing but the settings file (and the legacy list) behind.
void check_no_leftovers() {
    DIR* d = opendir(home.c_str());
    FUZZ_CHECK(d != nullptr);
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        FUZZ_CHECK(name == "." || name == ".." || name == ".ZAVDorlink.ini" ||
                   name == ".dorlinkrc");
    }
    closedir(d);
}

// Loads the file that the last save wrote and returns what saving it gives.
std::string reload() {
    fresh_state();
    load_config();
    check_hosts();
    check_port_table();
    return saved_text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (home.empty()) set_up_home();
    if (size < 1) return 0;
    const bool legacy = data[0] & 1;
    unlink(settings_path.c_str());
    unlink(legacy_path.c_str());
    write_file(legacy ? legacy_path : settings_path, data + 1, size - 1);

    fresh_state();
    load_config();
    check_hosts();
    check_port_table();

    // Saving and loading again settles after one round: the second save
    // writes exactly what the first reload gave.
    (void)save_config();
    check_no_leftovers();
    std::string first = reload();
    (void)save_config();
    std::string second = reload();
    FUZZ_CHECK(first == second);
    return 0;
}
