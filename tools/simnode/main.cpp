// simnode: a simulated packet-radio node, the peer of dorlink and ZAVDorlink
// in tests and demos.
#include "options.h"
#include "server.h"

#include <cstdio>

int main(int argc, char** argv) {
    node_options opts;
    std::string error;
    switch (parse_options(argc, argv, opts, error)) {
    case parse_result::help: fputs(usage_text, stdout); return 0;
    case parse_result::error:
        fprintf(stderr, "simnode: %s\n", error.c_str());
        fputs("Try simnode --help.\n", stderr);
        return 2;
    case parse_result::ok: break;
    }
    return server_run(opts);
}
