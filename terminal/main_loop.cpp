// The main loop (placeholder until the loop lands).
#include "main_loop.h"

#include <cstdlib>

void interactive_loop() { exit(0); }
void handle_key(int) {}
void rebuild_screen() {}
