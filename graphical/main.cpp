// ZAVDorlink: a GTK 2 client for the TCP terminal port of a packet-radio node.
#include "window.h"

int main(int argc, char** argv) {
    return zav_main(argc, argv, ZAV_ICON_PATH);
}
