// The Ctrl+A menu, the host picker, the help window and Quit.
#pragma once

// Opens the Ctrl+A menu, reads one key and carries out its command.
void open_menu();
