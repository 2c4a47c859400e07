// dorlink: a full-screen client for the TCP terminal port of a packet-radio node.
#include "main_loop.h"

int main() { interactive_loop(); }
