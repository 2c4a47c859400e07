// Filling dorlink's host table in tests. Free of GoogleTest.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "client.h"

// Sets hosts[i] (cut to the fields' sizes) and counts it in num_hosts when it
// lies beyond the last entry in use.
inline void set_host(int i, const std::string& host, const std::string& port = "23",
                     const std::string& user = "", const std::string& password = "",
                     const std::string& name = "") {
    host_entry& h = hosts[i];
    memset(&h, 0, sizeof h);
    snprintf(h.host, sizeof h.host, "%s", host.c_str());
    snprintf(h.port, sizeof h.port, "%s", port.c_str());
    snprintf(h.username, sizeof h.username, "%s", user.c_str());
    snprintf(h.password, sizeof h.password, "%s", password.c_str());
    snprintf(h.path, sizeof h.path, "%s", name.c_str());
    if (num_hosts <= i) num_hosts = i + 1;
}
