// Client state shared by every part of dorlink: the host table and the monitor settings.
#pragma once

#include <cstdint>

inline constexpr char DORLINK_VERSION[] = "0.0.52";
inline constexpr int MAX_HOSTS = 4;

// One configured host: five NUL-terminated fields of fixed width.
struct host_entry {
    char host[100];    // host name or address
    char port[10];     // TCP port, a number or a service name
    char username[80]; // login user name; empty means manual login
    char password[80]; // login password
    char path[50];     // display name of the host
};

extern host_entry hosts[MAX_HOSTS];
extern int32_t num_hosts;    // entries of hosts in use, 0 to 4
extern int32_t current_host; // host of the last successful connection, -1 = none

// The six values of the trace options command, in command order, and the
// local switch that shows or hides the monitor pane.
extern int32_t port_mask; // bit n-1 selects radio port n
extern int32_t mon_tx;
extern int32_t mon_com;
extern int32_t mon_nodes;
extern int32_t mon_colour;
extern int32_t mon_ui_only;
extern int32_t mon_visible;

// Puts hosts and monitor settings back to their values at program start.
void client_reset_state();
