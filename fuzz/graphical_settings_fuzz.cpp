// Fuzz target: ZAVDorlink's settings reader and the text its two saves make
// of a file. The input is a settings file. Loading it, saving it, loading the
// saved text and saving again must give the same bytes and the same settings,
// for the exit-time save and for the host dialog's save alike; every field
// stays NUL-terminated and every index within its table.
#include "graphical_checks.h"
#include "settings.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

char out[SettingsFileMax + 16384];

// Everything a load fills, to compare two loads.
struct loaded {
    char host[HostCount][HostSize], port[HostCount][PortSize];
    char user[HostCount][UserNameSize], pass[HostCount][PasswordSize];
    std::int32_t ints[12];
    int geometry[4];
    bool operator==(const loaded& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

loaded load(std::string_view text) {
    settings_reset();
    read_settings_text(text);
    // The window opens where the file says, and is closed there.
    PosX = gx;
    PosY = gy;
    loaded l;
    std::memset(&l, 0, sizeof l);
    for (int i = 0; i < HostCount; ++i) {
        GFUZZ_CHECK(std::memchr(Host[i], '\0', HostSize));
        GFUZZ_CHECK(std::memchr(Port[i], '\0', PortSize));
        GFUZZ_CHECK(std::memchr(UserName[i], '\0', UserNameSize));
        GFUZZ_CHECK(std::memchr(Password[i], '\0', PasswordSize));
        std::strcpy(l.host[i], Host[i]);
        std::strcpy(l.port[i], Port[i]);
        std::strcpy(l.user[i], UserName[i]);
        std::strcpy(l.pass[i], Password[i]);
    }
    GFUZZ_CHECK(CurrentHost >= 0 && CurrentHost < HostCount);
    GFUZZ_CHECK(MonPorts >= 0 && MonPorts <= MaxPortItems);
    const std::int32_t ints[] = {PortMask, mtxparam, MCOM,  MonNODES,    MONColour, muionly,
                                 MonPorts, ChatMode, Bells, CurrentHost, Reconnect, Scrollback};
    static_assert(sizeof ints == sizeof l.ints);
    std::memcpy(l.ints, ints, sizeof ints);
    const int geometry[] = {gx, gy, width, height};
    std::memcpy(l.geometry, geometry, sizeof geometry);
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > SettingsFileMax) return 0;
    std::string_view file(reinterpret_cast<const char*>(data), size);
    // The printed start-up lines are not what is fuzzed.
    static bool quiet = [] {
        GFUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr);
        return true;
    }();
    (void)quiet;

    // Exit-time save: load, save, load, save.
    load(file);
    std::size_t len = 0;
    GFUZZ_CHECK(format_exit_save(file, out, len));
    std::string first(out, len);
    loaded after_first = load(first);
    GFUZZ_CHECK(format_exit_save(first, out, len));
    GFUZZ_CHECK(std::string_view(out, len) == first);
    GFUZZ_CHECK(load(first) == after_first);

    // The host dialog's save of the host that the input's size picks.
    int index = static_cast<int>(size % HostCount);
    load(file);
    GFUZZ_CHECK(format_host_save(file, index, out, len));
    std::string host_saved(out, len);
    loaded after_host = load(host_saved);
    GFUZZ_CHECK(format_host_save(host_saved, index, out, len));
    GFUZZ_CHECK(std::string_view(out, len) == host_saved);
    GFUZZ_CHECK(load(host_saved) == after_host);
    return 0;
}
