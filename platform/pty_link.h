// A pseudo-terminal for a simulated receiver: the simulator drives the
// master side, a program opens the slave device as its serial line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vdoc {

struct PtyLink {
  int master = -1;
  std::string slave;   // path of the slave device, e.g. /dev/pts/7
  bool peer = false;   // a program had the slave open at the last look
};

enum : long {
  PTY_TIMEOUT = 0,   // nothing arrived
  PTY_NO_PEER = -1,  // no program has the slave open
  PTY_FAILED = -2,
};

// Opens a new pseudo-terminal in raw mode at 9600 baud 8N1.
bool pty_open(PtyLink& link, std::string& error);

// Waits up to timeout_ms for bytes written to the slave side.
long pty_read(PtyLink& link, uint8_t* buf, size_t len, int timeout_ms);

// Whether a program has the slave open. When one has just opened it, the
// line is made raw again (closing the slave may reset its settings) and
// what waited for it is discarded; so is what it has already written,
// unless keep_peer_writes (the caller reads and counts that).
bool pty_look_for_peer(PtyLink& link, bool keep_peer_writes = false);

// Sends all bytes to the slave side. Bytes for a slave that nobody has open,
// or that its reader leaves unread for a second, are dropped, as a line
// drops them. False when the pseudo-terminal itself failed.
bool pty_write(PtyLink& link, const uint8_t* data, size_t n);

void pty_close(PtyLink& link);

// A symbolic link `path` to the slave device (replacing an older link).
bool pty_make_link(const PtyLink& link, const std::string& path, std::string& error);

}  // namespace vdoc
