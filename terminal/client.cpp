// Client state shared by every part of dorlink: the host table and the monitor settings.
#include "client.h"

#include <cstring>

host_entry hosts[MAX_HOSTS];
int32_t num_hosts = 0;
int32_t current_host = -1;

int32_t port_mask = 65535;
int32_t mon_tx = 1;
int32_t mon_com = 1;
int32_t mon_nodes = 0;
int32_t mon_colour = 1;
int32_t mon_ui_only = 1;
int32_t mon_visible = 1;

void client_reset_state() {
    memset(hosts, 0, sizeof hosts);
    num_hosts = 0;
    current_host = -1;
    port_mask = 65535;
    mon_tx = 1;
    mon_com = 1;
    mon_nodes = 0;
    mon_colour = 1;
    mon_ui_only = 1;
    mon_visible = 1;
}
