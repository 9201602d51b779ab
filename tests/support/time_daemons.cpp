/*
 * Runs chronyd on a single reference clock and asks it through chronyc whether it has
 * synchronised. start writes the configuration into the given folder, launches the daemon and
 * keeps the command socket's path, which wait_synchronised uses for its queries, so start has to
 * succeed first. stop ends the daemon with SIGTERM and hands back its result.
 */
#include "support/time_daemons.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace vdoc::test {

namespace {

// Empty fields between commas are kept, so positions hold: "a,,b" gives three fields. A trailing
// comma adds none.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

}  // namespace

bool private_ipc_namespace() { return unshare(CLONE_NEWIPC) == 0; }

bool Chronyd::start(const std::string& dir, const std::string& refclock, std::string& error) {
  if (geteuid() != 0) {
    error = "chronyd needs root to run";
    return false;
  }
  // Asking for the version first tells a missing program apart from a daemon that fails to start.
  if (run_program({"chronyd", "-v"}, {.timeout_ms = 10000}).status != 0) {
    error = "chronyd is not installed (scripts/setup.sh installs it)";
    return false;
  }
  // chronyd wants its command socket in a folder that others cannot enter.
  const std::string run_dir = dir + "/chronyd";
  std::filesystem::create_directories(run_dir);
  chmod(run_dir.c_str(), 0700);
  command_socket_ = run_dir + "/command.sock";
  const std::string conf = dir + "/chrony.conf";
  // The unnamed stream closes at the end of this statement, so the file is complete before chronyd
  // reads it.
  std::ofstream(conf) << "refclock " << refclock << "\n"
                      << "port 0\n"
                      << "cmdport 0\n"
                      << "bindcmdaddress " << command_socket_ << "\n"
                      << "pidfile " << run_dir << "/chronyd.pid\n";
  // With -d chronyd stays in the foreground, so process_ holds the daemon itself and log() its
  // messages.
  if (!process_.start({"chronyd", "-x", "-d", "-u", "root", "-f", conf}, {.dir = dir, .timeout_ms = 110000})) {
    error = "chronyd did not start";
    return false;
  }
  return true;
}

bool Chronyd::wait_synchronised(const std::string& refid, int timeout_ms, ChronyTracking& out) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Stops early when the daemon has ended. The time is checked between polls only, so a slow
  // chronyc run can overrun timeout_ms.
  while (std::chrono::steady_clock::now() < end && process_.running()) {
    const RunResult r = run_program({"chronyc", "-h", command_socket_, "-c", "tracking"}, {.timeout_ms = 10000});
    // refid (hex), name, stratum, reference time, system time, ...
    const std::vector<std::string> f = csv_fields(r.output.substr(0, r.output.find('\n')));
    // The comparison is with the name in the second field, not the hexadecimal id in the first;
    // the size check guards f[4].
    if (r.status == 0 && f.size() > 4 && f[1] == refid) {
      out.refid = f[1];
      out.system_slow_s = std::strtod(f[4].c_str(), nullptr);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

RunResult Chronyd::stop() { return process_.stop(SIGTERM); }

}  // namespace vdoc::test
