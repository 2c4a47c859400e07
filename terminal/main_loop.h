// The main loop: waits on the keyboard and the node, and handles keys in normal mode.
#pragma once

[[noreturn]] void interactive_loop();

// Handles one key of normal mode (a curses key code).
void handle_key(int key);

// Rebuilds the screen for the terminal's current size.
void rebuild_screen();
