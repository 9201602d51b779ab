// Writing a whole buffer to a non-blocking descriptor (a serial line, a
// socket), waiting a bounded time when it takes nothing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vdoc {

// False when the descriptor fails or takes no byte for stall_ms. A socket
// is written with send(), so that a closed peer is an error, not SIGPIPE.
bool write_all(int fd, const uint8_t* data, size_t n, int stall_ms, bool socket);

}  // namespace vdoc
