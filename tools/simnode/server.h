// The node's network side: loopback listeners, one poll loop over every client.
#pragma once

#include "options.h"

// Binds the listeners, prints the port on stdout and serves clients until
// SIGTERM or SIGINT. Returns the exit status.
int server_run(const node_options& opts);
