// The command line: --version, --help and the toolkit's own options.
#pragma once

// Takes the program's options and the toolkit's from `argc`/`argv`, without
// opening the display. Returns -1 to go on with the program, or the exit
// status after --version or --help (0, their text on standard output) or after
// an unknown option or an argument (2, the problem and the usage on standard
// error).
int take_command_line(int& argc, char**& argv);
