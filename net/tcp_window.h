// The receive window a TCP peer advertises: it shrinks by what the peer's
// program has left unread.
#pragma once
#include <cstdint>

namespace vdoc {

// The window in bytes; false where the kernel does not tell it.
bool tcp_peer_window(int fd, uint32_t& bytes);

}  // namespace vdoc
