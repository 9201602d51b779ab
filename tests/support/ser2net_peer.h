// A real ser2net serving a serial device on a TCP port in raw mode, the
// way a receiver far from the desk is reached.
#pragma once
#include <string>

#include "support/child_process.h"

namespace vdoc::test {

struct Ser2net {
  std::string dir;  // its configuration and output live here
  int port = 0;
  ChildProcess proc;

  // Writes the configuration for device and starts ser2net; true once it
  // listens on port.
  bool start(const std::string& device);
  // Stops it (SIGTERM) and waits for it to end.
  void stop();
};

// The configuration file's text: raw TCP on 127.0.0.1:port, 9600 8N1,
// modem lines ignored, a newer client replacing an older one.
std::string ser2net_yaml(int port, const std::string& device);

}  // namespace vdoc::test
