// The node connection (placeholder: never connected).
#include "connection.h"

int sock = -1;
int connected = 0;
time_t connect_time = 0;

int tcp_connect(const char*, const char*) { return -1; }
void do_connect(int) {}
int tcp_send(const char*, int) { return -1; }
void send_trace_options() {}
void tcp_disconnect() {}
int format_login_line(char* buf, size_t size, const host_entry&) {
    if (size) buf[0] = '\0';
    return 0;
}
int format_trace_options(char* buf, size_t size, bool) {
    if (size) buf[0] = '\0';
    return 0;
}
