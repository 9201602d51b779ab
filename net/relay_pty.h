// The relay's pseudo-terminal: programs that only open serial devices read
// the receiver's bytes from its slave side, reached through a symbolic link.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/pty_link.h"

namespace vdoc {

// "pty:PATH[:group=NAME][:mode=OCTAL]" as /r gives it.
struct RelayPtySettings {
  std::string link;                // where the symbolic link goes
  std::string group = "dialout";   // the slave's group: the group of the serial ports
  bool group_given = false;        // named in the setting: failing to set it stops start-up
  mode_t mode = 0660;              // the slave's permissions
};

// False with a one-line reason when text (after "pty:") is not such a setting.
bool parse_relay_pty(const std::string& text, RelayPtySettings& out, std::string& error);

struct RelayPty {
  PtyLink pty;       // its master is non-blocking
  std::string link;  // the symbolic link made to the slave
  int lock_fd = -1;  // PATH.lock, held for the whole run
};

// A raw pseudo-terminal, its slave given the group and mode, and a symbolic
// link to it. Whatever is at the link's path is looked at first: a link to
// a pseudo-terminal that no longer exists, or one that a killed run of ours
// left (its lock file PATH.lock is there and free: the kernel may have
// handed the number to another program since), is replaced; any other file
// is left alone and refused, and so is a link another vdoc serves. False
// with a one-line reason.
bool relay_pty_open(RelayPty& r, const RelayPtySettings& settings, std::string& error);

// Closes the pseudo-terminal and removes the link while it still points to it.
void relay_pty_close(RelayPty& r);

}  // namespace vdoc
