/*
 * Writes a ser2net configuration, starts the server on it and waits for its port. The caller sets
 * dir and port before start, and dir must exist, since opening a file creates no folder.
 */
#include "support/ser2net_peer.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/net_peer.h"

namespace vdoc::test {

std::string ser2net_yaml(int port, const std::string& device) {
  return "%YAML 1.1\n"
         "---\n"
         "connection: &thunderbolt\n"
         "    accepter: tcp,127.0.0.1," + std::to_string(port) + "\n"
         "    enable: on\n"
         "    options:\n"
         "      kickolduser: true\n"
         "    connector: serialdev," + device + ",9600n81,local\n";
}

bool Ser2net::start(const std::string& device) {
  const std::string config = dir + "/ser2net.yaml";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // ser2net reads it.
  std::ofstream(config) << ser2net_yaml(port, device);
  // In the foreground, without UUCP locks (the device is a pseudo-terminal).
  if (!proc.start({"/usr/sbin/ser2net", "-n", "-u", "-c", config, "-P", dir + "/ser2net.pid"},
                  {.error_file = dir + "/ser2net.err", .timeout_ms = 120000}))
    return false;
  for (int i = 0; i < 250; ++i) {
    // Looks without connecting, up to 250 times 20 ms, about 5 s.
    if (port_listening(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void Ser2net::stop() { proc.stop(SIGTERM); }

}  // namespace vdoc::test
