// The command line of dorlink (placeholder until the parser lands).
#include "cmdline.h"

cmdline parse_cmdline(int, const char* const*) { return {false, -1}; }
