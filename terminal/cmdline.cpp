// The command line of dorlink.
#include "cmdline.h"

#include "text.h"

#include <cstring>

cmdline parse_cmdline(int argc, const char* const* argv) {
    cmdline c{false, -1, nullptr};
    // Options are matched whole; anything else is ignored without a message.
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
            c.help = true;
            return c;
        }
        if (strcmp(a, "--view") == 0) {
            // The next argument is the file, whatever it holds; the last --view counts.
            if (i + 1 < argc) c.view_file = argv[++i];
            continue;
        }
        if (strcmp(a, "-c") == 0 || strcmp(a, "--connect") == 0) {
            // The next argument is N whatever it holds; the last -c counts.
            if (i + 1 < argc) {
                const int n = read_int(argv[++i]);
                c.connect_index = n < 0 ? -1 : n;
            }
        }
    }
    return c;
}
