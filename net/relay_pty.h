// The relay's pseudo-terminal: programs that only open serial devices read
// the receiver's bytes from its slave side, reached through a symbolic link.
#pragma once
#include <string>

#include "platform/pty_link.h"

namespace vdoc {

struct RelayPty {
  PtyLink pty;       // its master is non-blocking
  std::string link;  // the symbolic link made to the slave
};

// A raw pseudo-terminal and a symbolic link at link_path to its slave. An
// existing file at link_path is left alone, unless it is a link to a
// pseudo-terminal that no longer exists (left behind by a run that was
// killed). False with a one-line reason.
bool relay_pty_open(RelayPty& r, const std::string& link_path, std::string& error);

// Closes the pseudo-terminal and removes the link while it still points to it.
void relay_pty_close(RelayPty& r);

}  // namespace vdoc
