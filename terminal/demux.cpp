// The receive stream demultiplexer (placeholder: everything is session text).
#include "demux.h"

#include "panes.h"

int32_t in_mon_frame;
unsigned char mon_fbuf[MON_FRAME_BYTES];
int32_t mon_flen;

void zav_process(const char* data, int len) { append_out(data, len, pair_attr(PAIR_WHITE)); }
void demux_reset() {
    in_mon_frame = 0;
    mon_flen = 0;
}
