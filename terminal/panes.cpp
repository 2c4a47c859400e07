// The output and monitor panes (placeholder until the pane storage lands).
#include "panes.h"

char out_part[LINE_BYTES];
int32_t out_part_len;
attr_t out_part_cur;
attr_t out_part_base;
sbuf_line out_sbuf[PANE_LINES];
int32_t out_sbuf_head;
int32_t out_sbuf_count;
int32_t out_scroll;

char mon_part[LINE_BYTES];
int32_t mon_part_len;
attr_t mon_part_cur;
attr_t mon_part_base;
sbuf_line mon_sbuf[PANE_LINES];
int32_t mon_sbuf_head;
int32_t mon_sbuf_count;
int32_t mon_scroll;

attr_t colour_code_attr(unsigned char) { return pair_attr(PAIR_WHITE); }
void append_out(const char*, int32_t, attr_t) {}
void append_mon(const char*, int32_t, attr_t) {}
void scrl_redraw_out() {}
void scrl_redraw_mon() {}
void scrl_draw_window(WINDOW*, const sbuf_line*, int32_t, int32_t, int32_t) {}
redraw_range scrl_line_range(int32_t, int32_t, int32_t) { return {0, -1}; }
void panes_reset() {}
