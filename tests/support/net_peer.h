// TCP ends for the network tests: free ports for the programs a test
// starts, and clients of vdoc's relay.
#pragma once
#include <string>

#include "support/tsip_bytes.h"

namespace vdoc::test {

// A TCP port on 127.0.0.1 that nothing holds now, and that no outgoing
// connection will take meanwhile.
int free_tcp_port();

// A connection to 127.0.0.1:port, retried for up to wait_ms while nothing
// listens yet; -1 when none came. receive_buffer > 0 makes the socket's
// receive buffer that small (set before connecting).
int connect_local(int port, int wait_ms = 5000, int receive_buffer = 0);

// Reads until the other side closes or timeout_ms passes without a byte.
Bytes read_until_closed(int fd, int timeout_ms);

// A socket listening on 127.0.0.1:port; -1 when the port is taken.
int listen_local(int port);

// True when a program listens on the IPv4 port (without connecting to it).
bool port_listening(int port);

}  // namespace vdoc::test
