// The simulated node's command line.
#include "options.h"

#include "accounts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

const char usage_text[] =
    "Usage: simnode [options]\n"
    "A simulated packet-radio node to try dorlink and ZAVDorlink against and to test\n"
    "them with. It listens on a loopback TCP port, takes the login line, answers the\n"
    "program tag with its port list, follows the trace options command with made-up\n"
    "monitor traffic, and answers HELP, PORTS, NODES and BYE; anything else is echoed.\n"
    "\n"
    "  -p, --port N            TCP port to listen on; 0 (the default) picks a free one.\n"
    "                          The port is printed on standard output, on a line of its own.\n"
    "  -l, --listen ADDR       listen on this loopback address, 127.0.0.1 or ::1\n"
    "                          (repeatable; default both)\n"
    "  -a, --account USER:PASS accept this user name and password (repeatable)\n"
    "      --accounts FILE     accept the USER:PASS lines of FILE ('#' starts a comment)\n"
    "                          Without accounts, any user name is accepted.\n"
    "      --radio-ports LIST  the radio ports, \"N NAME|N NAME...\"\n"
    "                          (default \"1 VHF 1200|2 UHF 9600|3 HF 300\")\n"
    "      --interval MS       mean time between monitor frames (default 1000)\n"
    "      --seed N            seed of the made-up traffic (default 1); also takes its\n"
    "                          time stamps from a made-up clock, so that every run sends\n"
    "                          the same bytes\n"
    "      --prompt-delay MS   wait this long for a login line before asking \"user:\"\n"
    "                          (default 1000)\n"
    "      --portlist-gap MS   send nothing for this long after the port list (default 200)\n"
    "      --portlist-closed   end the port list with '|' and 0xFE, for clients that\n"
    "                          know only monitor frames (ZAVDorlink)\n"
    "      --record PATH       write every byte the clients send to the file PATH, or,\n"
    "                          if PATH is a directory, to PATH/client-N.raw per client\n"
    "      --replay FILE       send FILE (a session log) to each client, nothing else\n"
    "      --block N           replay in blocks of N bytes (default 1024)\n"
    "      --pace MS           pause between replay blocks (default 20; 0: no pause)\n"
    "      --flood MB          send MB megabytes (of 2^20 bytes; fractions allowed) of\n"
    "                          session text and monitor frames as fast as the client reads\n"
    "      --close-at-end      close the connection when the replay or flood is done\n"
    "      --portlist-first    begin a replay or flood with the port list and the quiet\n"
    "                          time after it, as a real node answers a login\n"
    "      --close-after-accept  fault: close each connection at once\n"
    "      --close-after MS      fault: close each connection MS milliseconds after\n"
    "                            it was accepted\n"
    "      --refuse N            fault: close the first N connections at once, then\n"
    "                            serve the later ones as usual\n"
    "      --close-mid-frame     fault: close in the middle of the first monitor frame\n"
    "                            (after a trace options command)\n"
    "      --silent              fault: accept and record, but never send anything\n"
    "      --no-portlist         fault: never send the port list\n"
    "      --read-rate N       read at most N bytes a second from each client, as a\n"
    "                          node on a slow radio link takes what it is sent\n"
    "  -v, --verbose           report what each client does on standard error\n"
    "  -h, --help              show this text\n";

namespace {

using sv = std::string_view;

// Both limits are inclusive, and `out` keeps its earlier value on failure.
bool parse_int(sv text, int low, int high, int& out) {
    std::string s(text);
    // strtol gives 0 for an empty string and leaves `end` on the NUL, so without this test
    // "--port=" would pass as port 0.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(s.c_str(), &end, 10);
    // errno catches what a long cannot hold, `end` catches trailing text such as "80x", and the
    // range is tested before the cast narrows the value to an int.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_u64(sv text, uint64_t& out) {
    std::string s(text);
    // strtoull accepts a minus sign and wraps: "-1" would come out as 18446744073709551615.
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool parse_megabytes(sv text, uint64_t& bytes) {
    std::string s(text);
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    double mb = strtod(s.c_str(), &end);
    // Written as !(mb > 0) so that NaN, which strtod reads from "nan", fails as well; the upper
    // limit stops "inf" and keeps the product at 2^40 bytes or less.
    if (errno != 0 || *end != '\0' || !(mb > 0) || mb > 1024 * 1024) return false;
    bytes = static_cast<uint64_t>(std::llround(mb * 1048576.0));
    // A tiny fraction can round to nothing: 0.0000001 MB is about 0.1 byte and is refused here. A
    // successful result is therefore never 0, and parse_options relies on that to tell that a
    // flood was asked for.
    return bytes > 0;
}

// Only literal loopback addresses: the node is for this machine alone.
bool loopback_address(sv text) {
    std::string s(text);
    in_addr a4;
    in6_addr a6;
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

} // namespace

parse_result parse_options(int argc, char** argv, node_options& opts, std::string& error) {
    for (int i = 1; i < argc; i++) {
        sv arg = argv[i];
        sv value;
        bool has_value = false;
        if (arg.starts_with("--")) {
            size_t eq = arg.find('=');
            if (eq != sv::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_value = true;
            }
        }
        // Takes the option's value, from "--name=value" or the next argument.
        auto take = [&](sv& v) {
            if (has_value) {
                v = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto bad = [&](sv v, const char* what) {
            error = std::string(arg) + ": " + what + ", not \"" + std::string(v) + "\"";
            return parse_result::error;
        };
        auto flag = [&](bool& f) {
            if (has_value) {
                error = std::string(arg) + " takes no value";
                return false;
            }
            f = true;
            return true;
        };
        sv v;
        if (arg == "-h" || arg == "--help") {
            return parse_result::help;
        } else if (arg == "-p" || arg == "--port") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 0, 65535, opts.port)) return bad(v, "a port number 0 to 65535");
        } else if (arg == "-l" || arg == "--listen") {
            if (!take(v)) return parse_result::error;
            if (!loopback_address(v)) return bad(v, "a loopback address (127.0.0.1 or ::1)");
            opts.listen.emplace_back(v);
        } else if (arg == "-a" || arg == "--account") {
            if (!take(v)) return parse_result::error;
            if (!accounts_add(v)) return bad(v, "USER:PASS, each at most 79 characters");
        } else if (arg == "--accounts") {
            if (!take(v)) return parse_result::error;
            if (!accounts_load(std::string(v), error)) return parse_result::error;
        } else if (arg == "--radio-ports") {
            if (!take(v)) return parse_result::error;
            if (!parse_radio_ports(v, opts.radio_ports, error)) return parse_result::error;
        } else if (arg == "--interval") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 1, 3600000, opts.interval_ms))
                return bad(v, "milliseconds, 1 or more");
        } else if (arg == "--seed") {
            if (!take(v)) return parse_result::error;
            if (!parse_u64(v, opts.seed)) return bad(v, "a whole number");
            opts.seeded = true;
        } else if (arg == "--prompt-delay") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 0, 3600000, opts.prompt_delay_ms)) return bad(v, "milliseconds");
        } else if (arg == "--portlist-gap") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 0, 60000, opts.portlist_gap_ms)) return bad(v, "milliseconds");
        } else if (arg == "--portlist-closed") {
            if (!flag(opts.portlist_closed)) return parse_result::error;
        } else if (arg == "--portlist-first") {
            if (!flag(opts.portlist_first)) return parse_result::error;
        } else if (arg == "--record") {
            if (!take(v)) return parse_result::error;
            opts.record_path = v;
        } else if (arg == "--replay") {
            if (!take(v)) return parse_result::error;
            opts.replay_path = v;
            opts.mode = node_mode::replay;
        } else if (arg == "--block") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 1, 65536, opts.block)) return bad(v, "a size of 1 to 65536 bytes");
        } else if (arg == "--pace") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 0, 3600000, opts.pace_ms)) return bad(v, "milliseconds");
        } else if (arg == "--flood") {
            if (!take(v)) return parse_result::error;
            if (!parse_megabytes(v, opts.flood_bytes)) return bad(v, "a number of megabytes");
            opts.mode = node_mode::flood;
        } else if (arg == "--close-at-end") {
            if (!flag(opts.close_at_end)) return parse_result::error;
        } else if (arg == "--close-after-accept") {
            if (!flag(opts.close_after_accept)) return parse_result::error;
        } else if (arg == "--close-after") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 1, 3600000, opts.close_after_ms)) return bad(v, "milliseconds");
        } else if (arg == "--refuse") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 1, 1000000, opts.refuse_count))
                return bad(v, "a number of connections");
        } else if (arg == "--close-mid-frame") {
            if (!flag(opts.close_mid_frame)) return parse_result::error;
        } else if (arg == "--silent") {
            if (!flag(opts.silent)) return parse_result::error;
        } else if (arg == "--no-portlist") {
            if (!flag(opts.no_portlist)) return parse_result::error;
        } else if (arg == "--read-rate") {
            if (!take(v)) return parse_result::error;
            if (!parse_int(v, 1, 1 << 30, opts.read_rate))
                return bad(v, "bytes a second, 1 or more");
        } else if (arg == "-v" || arg == "--verbose") {
            if (!flag(opts.verbose)) return parse_result::error;
        } else {
            error = "unknown option " + std::string(argv[i]);
            return parse_result::error;
        }
    }
    if (!opts.replay_path.empty() && opts.flood_bytes > 0) {
        error = "--replay and --flood exclude each other";
        return parse_result::error;
    }
    return parse_result::ok;
}
