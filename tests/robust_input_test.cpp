// Bad input from the user, against the real binary: malformed options,
// devices that cannot be used, a log that cannot be created or fills the
// disk, ADEV files that hold no readings. Every run is bounded by a
// deadline, so a hang or a crash fails the test instead of stopping it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "log/log.h"
#include "state/options.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "support/pty_pair.h"
#include "support/timing_reports.h"
#include "support/tmpfs_mount.h"

using namespace vdoc;
using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

std::string thunderbolt() { return capture_path("python-tsip-thunderbolt.bin"); }
const std::string summary = "211 packets.  0 bad packets\n";  // the whole capture was read

// A copy of a file in a folder another user can reach: the project itself may
// lie in a folder only its owner can enter (a home folder, a fresh clone).
std::string copy_for_other_user(const std::string& file, const std::string& dir) {
  const std::string copy = dir + "/" + fs::path(file).filename().string();
  fs::copy_file(file, copy);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy;
}

std::string describe(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "] ";
  return s;
}

// Ended by itself, neither killed by a signal nor at its deadline.
void expect_ended(const RunResult& r, const std::string& what) {
  EXPECT_FALSE(r.timed_out) << what << "hangs";
  EXPECT_EQ(r.signal, 0) << what << "crashes\n" << r.output;
}

std::vector<std::string> batch_args(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"/y=" + thunderbolt(), "/b"});
  return extra;
}

// Every line the log may hold: header, data row, event and ADEV lines. A
// line of a fixed format is read back and written again with that format:
// it is of that kind when it comes out the same.
std::string format(const char* f, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, f, values...);
  return text;
}

bool is_log_line(const std::string& line) {
  const char* l = line.c_str();
  if (line == "#" || line == "# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats" || line.rfind("#! ", 0) == 0)
    return true;
  int h, m, s, day, year;
  unsigned long tow;
  double pps, osc, dac, temp;
  int sats;
  if (std::sscanf(l, "%d:%d:%d %lu %lf %lf %lf %lf %d", &h, &m, &s, &tow, &pps, &osc, &dac, &temp, &sats) == 9)
    return line == format("%02d:%02d:%02d  %6lu\t%g\t%f\t%f\t%f\t%d ", h, m, s, tow, pps, osc, dac, temp, sats);
  char ref[8], month[16];
  unsigned interval;
  if (std::sscanf(l, "#  %d:%d:%d %7s %d %15s %d - interval %u", &h, &m, &s, ref, &day, month, &year, &interval) == 8)
    return line == format("#  %02d:%02d:%02d %s   %02d %s %04d - interval %u seconds", h, m, s, ref, day, month, year,
                          interval);
  char kind[8], type[8];
  long points, period, tau, terms;
  double dev;
  if (std::sscanf(l, "#  %7s %7s over %ld points - sample period=%ld", kind, type, &points, &period) == 4)
    return line == format("#  %s %s over %ld points - sample period=%ld secs", kind, type, points, period);
  if (std::sscanf(l, "# %ld tau %le (n=%ld)", &tau, &dev, &terms) == 3)
    return line == format("# %8ld tau  %.4le (n=%ld)", tau, dev, terms);
  return false;
}

std::string write_errors(size_t n) { return "*** " + std::to_string(n) + " LOG WRITE ERRORS!!!\n"; }

// What the program sends on the line from when it opens it until the line
// has been quiet for a second. Until the program has opened its side, the
// master reports a hang-up: that is waited out, up to ten seconds.
Bytes startup_bytes(int master) {
  Bytes got;
  uint8_t buf[512];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, got.empty() ? 50 : 1000);
    const ssize_t n = ready > 0 ? read(master, buf, sizeof buf) : 0;
    if (n > 0) {
      got.insert(got.end(), buf, buf + n);
    } else if (!got.empty()) {
      break;  // quiet for a second after the requests
    } else if (ready > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // nobody on the other side yet
    }
  }
  return got;
}

}  // namespace

// ---------------------------------------------------------------- options

TEST(RobustOptions, MalformedValuesAreAcceptedWithTheirDefinedEffect) {
  // The log header shows the interval in force, and the rows follow it.
  struct Case {
    std::vector<std::string> args;
    unsigned log_interval;
  };
  const Case cases[] = {
      {{"/c= 5"}, 1},     {{"/c=-1e6"}, 1},   {{"/i=-5"}, 1},      {{"/i=1e30"}, 1},   {{"/s=99999999999"}, 1},
      {{"/v"}, 1},        {{"/vx"}, 1},       {{"/V\x01"}, 1},     {{"/"}, 1},         {{"-"}, 1},
      {{"/2x"}, 1},       {{"/b=99999999999"}, 1},
      {{"/l=0"}, 1},      {{"/l= 30"}, 30},
      // Beyond the 16-bit field: the longest interval, not a wrapped one.
      {{"/l=65535"}, 65535}, {{"/l=65536"}, 65535}, {{"/l=99999"}, 65535}, {{"/l=99999999999999999999"}, 65535},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::vector<std::string> args = c.args;
    args.push_back("/l");  // after the case, so that an interval in it is the one in force when the log opens
    const RunResult r = run_vdoc(batch_args(args));
    const std::string what = describe(c.args);
    expect_ended(r, what);
    EXPECT_EQ(r.status, 0) << what << r.output;
    EXPECT_NE(r.output.find(summary), std::string::npos) << what << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << what << r.output;

    const std::vector<std::string> lines = log_lines();
    ASSERT_GT(lines.size(), 2u) << what;
    EXPECT_EQ(lines[1], "#  00:32:16 UTC   20 Jun 2015 - interval " + std::to_string(c.log_interval) + " seconds")
        << what;
    const auto rows = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] != '#'; });
    EXPECT_EQ(rows, 1 + 104 / c.log_interval) << what;  // 105 seconds with a time of week
  }
}

TEST(RobustOptions, RejectedArgumentsPrintTheUsageNamingTheArgumentAsGiven) {
  const std::string number_of_ns = "the cable delay is a number of nanoseconds";
  const std::string plot_seconds = "the plot interval is a number of seconds";
  const std::string log_seconds = "the log interval is a whole number of seconds";
  const std::string survey_fixes = "the survey length is a whole number of fixes";
  const std::string batch_seconds = "the batch length is a whole number of seconds, at least 1";
  const std::string words = "options begin with one / or -; the only words are --help and --version";
  struct Case {
    std::string arg;
    std::string why;  // empty: an unknown option
  };
  const Case cases[] = {
      {"foo", ""},   {"", ""},      {"/ c", ""},   {"/q", ""},    {"/Q=5", ""},  {"/\x01", ""},
      {"/\t", ""},   {"/\xC3\xA9", ""},            {"/zebra", ""},
      {"/bogus", batch_seconds},
      {"/y=", "the receiver's device, file, sim or tcp:HOST:PORT is missing"},
      {"/y", "the receiver's device, file, sim or tcp:HOST:PORT is missing"},
      {"/w=", "the capture file's name is missing"},
      {"/b=abc", batch_seconds}, {"/b=0", batch_seconds}, {"/b=-1", batch_seconds}, {"/b=", batch_seconds},
      {"/c=", number_of_ns},     {"/c=1e400", number_of_ns}, {"/c=nan", number_of_ns}, {"/c=abc", number_of_ns},
      {"/c=\x7f", number_of_ns}, {"/c=5ns", number_of_ns},
      {"/c=-1e9", "the cable delay is at most 1000000 ns (1 ms) either way"},
      {"/i=abc", plot_seconds},  {"/i=x", plot_seconds},  {"/i=1e400", plot_seconds}, {"/i=inf", plot_seconds},
      {"/i=nan", plot_seconds},  {"/i=", plot_seconds},
      {"/s=-1", survey_fixes},   {"/s=abc", survey_fixes},
      {"/l=abc", log_seconds},   {"/l=10s", log_seconds}, {"/l=", log_seconds},    {"/l=-1", log_seconds},
      {"--daemon", words},       {"--log", words},        {"--", words},           {"--help=me", words},
      {"/y=sim:seconds=100", "simulator setting: unknown setting 'seconds' (a simulated run's length is /b=N)"},
      {"/y=sim:faults=nothing", "simulator setting: unknown fault 'nothing'"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    // /l first: a refused argument later on the line still opens nothing.
    const RunResult r = run_vdoc(batch_args({"/l", c.arg}));
    const std::string what = describe({c.arg});
    expect_ended(r, what);
    EXPECT_EQ(r.status, 1) << what;
    const std::string line =
        "*** ERROR: Invalid command line option: " + c.arg + (c.why.empty() ? "" : ": " + c.why) + "\n";
    EXPECT_NE(r.output.find(line + "Valid options are:\n"), std::string::npos) << what << r.output;
    EXPECT_EQ(r.output.find("packets."), std::string::npos) << what << "ran after a rejected option";
    EXPECT_FALSE(std::filesystem::exists("RIZED.LOG")) << what << ": the log was opened";
  }
}

TEST(RobustOptions, ComPortNumbersOutsideOneToFourAreNamedInTheError) {
  struct Case {
    std::string arg;
    int port;
  };
  // A number too large for the field stays too large: it must not wrap
  // round to a port that exists (65538 is 2 in 16 bits).
  const Case cases[] = {{"/0", 0}, {"/5x", 5}, {"/99", 99}, {"/65538", 32767}, {"/99999999999999999999", 32767}};
  for (const Case& c : cases) {
    TempFolder folder;
    const RunResult r = run_vdoc({c.arg, "/b"});
    expect_ended(r, c.arg);
    EXPECT_EQ(r.status, 1) << c.arg;
    EXPECT_NE(r.output.find("*** ERROR: No serial port found.\nCOM port " + std::to_string(c.port) +
                            " does not exist: use 1 to 4, or /y=PATH to name a serial device.\n"),
              std::string::npos)
        << c.arg << r.output;
  }
}

TEST(RobustOptions, StartupCommandsCarryOnlyValuesThatWereRead) {
  // What reaches the receiver: the cable delay of the PPS settings (8E-4A)
  // and the fixes of the survey parameters (8E-A9).
  struct Case {
    std::vector<std::string> args;
    double cable_delay;  // s
    uint32_t fixes;      // 0: no survey is sent
  };
  const double standard = 7.703472522287884e-08;
  const Case cases[] = {
      {{"/c"}, standard, 0},               {{"/c=50"}, 5e-08, 0},                 {{"/c=-1e6"}, -1e-3, 0},
      {{"/c", "/s"}, standard, 2000},      {{"/c", "/s=0"}, standard, 0},
      {{"/c", "/s=99999999999"}, standard, 4294967295u},
  };
  // The runs go side by side, each on its own line: each waits for a quiet second.
  TempFolder folder;
  std::vector<std::unique_ptr<PtyPair>> lines;
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const Case& c : cases) {
    lines.push_back(std::make_unique<PtyPair>());
    std::vector<std::string> args = c.args;
    args.push_back("/y=" + lines.back()->slave_path());
    runs.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(runs.back()->start(vdoc_command(args)));
  }
  std::vector<std::future<Bytes>> received;
  for (const auto& line : lines) received.push_back(std::async(std::launch::async, startup_bytes, line->master()));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Bytes sent = received[i].get();
    const RunResult r = runs[i]->stop(SIGTERM);
    const std::string what = describe(c.args);
    expect_ended(r, what);
    EXPECT_EQ(r.status, 0) << what << r.output;

    bool pps_seen = false;
    uint32_t fixes = 0;
    for (const Packet& p : split_packets(sent)) {
      if (p.id != 0x8E || p.payload.empty()) continue;
      if (p.payload[0] == 0x4A && p.payload.size() >= 12) {  // 4A, enable, reserved, polarity, delay
        uint64_t bits = 0;
        for (int i = 4; i < 12; ++i) bits = bits << 8 | p.payload[i];
        double delay;
        std::memcpy(&delay, &bits, sizeof delay);
        EXPECT_DOUBLE_EQ(delay, c.cable_delay) << what;
        pps_seen = true;
      }
      if (p.payload[0] == 0xA9 && p.payload.size() >= 7)
        fixes = static_cast<uint32_t>(p.payload[3]) << 24 | p.payload[4] << 16 | p.payload[5] << 8 | p.payload[6];
    }
    EXPECT_TRUE(pps_seen) << what;
    EXPECT_EQ(fixes, c.fixes) << what;
  }
}

// ---------------------------------------------------------------- devices

TEST(RobustDevice, DevicesThatCannotBeUsedAreNamedWithTheReason) {
  TempFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string dir = folder.path();
  fs::create_directory(dir + "/folder");
  fs::create_symlink("loop", dir + "/loop");
  { std::ofstream(dir + "/plain") << "x"; }
  fs::copy_file(thunderbolt(), dir + "/unreadable.bin");
  fs::permissions(dir + "/unreadable.bin", fs::perms::none);
  const std::string own_copy = copy_for_other_user(vdoc_binary(), dir);
  PtyPair pty;  // the slave belongs to root and the tty group

  // Permissions do not hold for root: those cases run as an ordinary user.
  const int other_user = geteuid() == 0 ? unprivileged_uid() : -1;
  struct Case {
    std::string path;
    std::string reason;
    bool as_other_user;
  };
  const Case cases[] = {
      {dir + "/absent", "no such file\n", false},
      {dir + "/folder", "not a serial device (a directory)", false},
      {"/dev/null", "not a serial device", false},
      {dir + "/loop", "Too many levels of symbolic links", false},
      {dir + "/plain/ttyUSB0", "Not a directory", false},
      {dir + "/" + std::string(300, 'a'), "File name too long", false},
      {dir + "/unreadable.bin", "Permission denied", true},
      {pty.slave_path(), "permission denied (only its owner root may open it, mode 06", true},
  };
  for (const Case& c : cases) {
    if (c.as_other_user && geteuid() == 0 && other_user == -1) continue;  // no ordinary user to run as
    const RunResult r = run_program({c.as_other_user ? own_copy : vdoc_binary(), "/y=" + c.path, "/b"},
                                    {.uid = c.as_other_user ? other_user : -1});
    expect_ended(r, c.path);
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_NE(r.output.find("*** ERROR: No serial port found.\n" + c.path + ": " + c.reason), std::string::npos)
        << c.path << "\n" << r.output;
    // The hint about programs that grab adapters belongs to a busy device only.
    EXPECT_EQ(r.output.find("ModemManager"), std::string::npos) << c.path;
  }
}

TEST(RobustDevice, CaptureFilesThatCannotBeWrittenStopTheStartAndSpareTheInput) {
  TempFolder folder;
  fs::copy_file(thunderbolt(), "replayed.bin");
  fs::create_hard_link("replayed.bin", "same file.bin");
  fs::create_directory("folder");
  struct Case {
    std::string capture;
    std::string error;
  };
  const Case cases[] = {
      {"absent/capture.bin", "absent/capture.bin: cannot write the capture file: No such file or directory"},
      {"folder", "folder: cannot write the capture file: Is a directory"},
      {"replayed.bin", "replayed.bin: cannot capture into the file that is being replayed"},
      {"same file.bin", "same file.bin: cannot capture into the file that is being replayed"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_vdoc({"/y=replayed.bin", "/b", "/w=" + c.capture});
    expect_ended(r, c.capture + " ");
    EXPECT_EQ(r.status, 1) << c.capture;
    EXPECT_NE(r.output.find("*** ERROR: " + c.error + "\n"), std::string::npos) << c.capture << r.output;
  }
  EXPECT_EQ(read_file("replayed.bin"), read_file(thunderbolt()));
}

TEST(RobustDevice, PathsWithBlanksAndControlCharactersAreUsedAsGiven) {
  TempFolder folder;
  const std::string odd = "a capture\twith a tab\x01.bin";
  fs::copy_file(thunderbolt(), odd);
  const RunResult r = run_vdoc({"/y=" + odd, "/b", "/w=its copy \x7f.bin"});
  expect_ended(r, odd + " ");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(summary), std::string::npos) << r.output;
  EXPECT_EQ(read_file("its copy \x7f.bin"), read_file(thunderbolt()));
}

// ---------------------------------------------------------------- log file

TEST(RobustLog, ALogThatCannotBeCreatedLeavesTheRunGoingAndIsCounted) {
  TempFolder folder;
  fs::create_directories("taken/RIZED.LOG");  // a folder where the log would be
  fs::create_directory("fifo");
  ASSERT_EQ(mkfifo("fifo/RIZED.LOG", 0600), 0);  // nobody reads it: opening it to write would wait
  fs::create_directory("socket");
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::snprintf(where.sun_path, sizeof where.sun_path, "%s", "socket/RIZED.LOG");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  close(sock);  // the socket's name stays
  TmpfsMount ro(folder.path() + "/read-only", MS_RDONLY, "16k");
  const std::pair<std::string, std::string> cases[] = {
      {"taken", "Is a directory"},
      {"fifo", "not a regular file (a FIFO)"},
      {"socket", "not a regular file (a socket)"},
      {"read-only", "Read-only file system"},
  };
  for (const auto& [dir, reason] : cases) {
    if (dir == "read-only" && !ro.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const RunResult r = run_vdoc(batch_args({"/l"}), {.dir = folder.path() + "/" + dir});
    expect_ended(r, dir + " ");
    EXPECT_EQ(r.status, 2) << dir;  // a batch run without its log has failed
    // Tried again every second of the run, said once, each try counted.
    const std::string why = "vdoc: " + folder.path() + "/" + dir +
                            "/RIZED.LOG: cannot open the log, trying again every log interval: " + reason + "\n";
    const size_t said = r.output.find(why);
    EXPECT_NE(said, std::string::npos) << dir << r.output;
    EXPECT_EQ(r.output.find(why, said + 1), std::string::npos) << dir << r.output;
    const size_t errors = r.output.find(" LOG WRITE ERRORS!!!\n");
    const size_t count = r.output.rfind("*** ", errors);
    ASSERT_NE(count, std::string::npos) << r.output;
    EXPECT_GT(std::stoul(r.output.substr(count + 4)), 100u) << dir;  // the recording has 105 seconds
  }
  EXPECT_TRUE(fs::is_empty("taken/RIZED.LOG"));
}

TEST(RobustLog, ACaptureNamingTheLogIsRefusedAndTheLogKept) {
  TempFolder folder;
  fs::copy_file(thunderbolt(), "replayed.bin");
  fs::create_directory("sub");
  const std::string kept = "#\n#  kept\n";
  { std::ofstream("RIZED.LOG") << kept; }
  fs::create_symlink("RIZED.LOG", "link.log");
  fs::create_hard_link("RIZED.LOG", "sub/hard.log");
  const std::string names[] = {"RIZED.LOG", "./RIZED.LOG", "sub/../RIZED.LOG", folder.path() + "/RIZED.LOG",
                               "link.log", "sub/hard.log"};
  for (const std::string& name : names) {
    for (const char* log : {"/l", "/p"}) {  // with and without the log open from the start
      const RunResult r = run_vdoc({"/y=replayed.bin", "/b", log, "/w=" + name});
      expect_ended(r, name + " ");
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_NE(r.output.find("*** ERROR: " + name + ": cannot capture into the log file RIZED.LOG\n"),
                std::string::npos)
          << name << r.output;
      EXPECT_EQ(read_file("RIZED.LOG"), Bytes(kept.begin(), kept.end())) << name;
    }
  }
  // A log not made yet is guarded too: a key could open it later.
  fs::remove("RIZED.LOG");
  const RunResult r = run_vdoc({"/y=replayed.bin", "/b", "/w=RIZED.LOG"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(fs::exists("RIZED.LOG"));
}

TEST(RobustLog, NoLinkIsFollowedInAFolderThatOthersMayWrite) {
  TempFolder folder;
  fs::copy_file(thunderbolt(), "replayed.bin");
  const std::string precious = "someone else's file\n";
  { std::ofstream("precious") << precious; }
  for (const char* dir : {"sticky", "open", "group"}) {
    fs::create_directory(dir);
    const fs::perms group_writable = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                     fs::perms::others_exec;
    fs::permissions(dir, std::strcmp(dir, "sticky") == 0  ? fs::perms::all | fs::perms::sticky_bit
                         : std::strcmp(dir, "group") == 0 ? group_writable
                                                          : fs::perms::all);
    fs::create_symlink("../precious", std::string(dir) + "/RIZED.LOG");
    fs::create_symlink("../precious", std::string(dir) + "/capture.bin");
    const std::string link_refused = "a symbolic link in a folder that other users may write to";

    RunResult r = run_vdoc({"/y=../replayed.bin", "/b", "/l"}, {.dir = folder.path() + "/" + dir});
    expect_ended(r, dir);
    EXPECT_EQ(r.status, 2) << dir;
    EXPECT_NE(r.output.find("vdoc: " + folder.path() + "/" + dir +
                            "/RIZED.LOG: cannot open the log, trying again every log interval: " + link_refused),
              std::string::npos)
        << dir << r.output;

    r = run_vdoc({"/y=replayed.bin", "/b", "/w=" + std::string(dir) + "/capture.bin"});
    expect_ended(r, dir);
    EXPECT_EQ(r.status, 1) << dir;
    EXPECT_NE(r.output.find("*** ERROR: " + std::string(dir) + "/capture.bin: cannot write the capture file: " +
                            link_refused + "\n"),
              std::string::npos)
        << dir << r.output;
    EXPECT_EQ(read_file("precious"), Bytes(precious.begin(), precious.end())) << dir;
  }

  // In the user's own folder a link is the user's choice, and is followed.
  fs::create_directory("own");
  fs::create_symlink("../precious", "own/RIZED.LOG");
  const RunResult r = run_vdoc({"/y=../replayed.bin", "/b", "/l"}, {.dir = folder.path() + "/own"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("LOG WRITE ERRORS"), std::string::npos) << r.output;
  EXPECT_GT(fs::file_size("precious"), precious.size());
}

TEST(RobustLog, AFullDiskKeepsEveryLineLoggedBeforeWholeAndCountsTheRest) {
  TempFolder folder;
  ASSERT_EQ(run_vdoc(batch_args({"/l"}), {.dir = folder.path() + "/good"}).status, 0);
  fs::current_path(folder.path() + "/good");
  const std::vector<std::string> all = log_lines();

  // One page of 4096 bytes takes about half of the lines.
  TmpfsMount small(folder.path() + "/small", 0, "4k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  const RunResult r = run_vdoc(batch_args({"/l"}), {.dir = folder.path() + "/small"});
  expect_ended(r, "full disk ");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find(summary), std::string::npos) << r.output;

  fs::current_path(folder.path() + "/small");
  const std::vector<std::string> kept = log_lines();  // fails when the file ends inside a line
  ASSERT_GT(kept.size(), 4u);
  ASSERT_LT(kept.size(), all.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i], all[i]) << "line " << i;
    EXPECT_TRUE(is_log_line(kept[i])) << kept[i];
  }
  EXPECT_NE(r.output.find(write_errors(all.size() - kept.size())), std::string::npos) << r.output;
}

TEST(RobustLog, LinesAfterTheDiskHasRoomAgainStartOnALineOfTheirOwn) {
  TempFolder folder;
  TmpfsMount disk(folder.path() + "/disk", 0, "8k");
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  fs::current_path(folder.path() + "/disk");
  { std::ofstream("filler") << std::string(4096, 'f'); }  // one of the two pages
  prepare_program();
  log_open();

  // A second of reports at a time, until one of them no longer fits.
  Primary p;
  Supplemental s;
  auto one_second = [&] {
    p = primary_at_tow(p.tow + 1);
    run_main_loop(concat({sync_end, primary(p), supplemental(s)}));
  };
  while (counters.log_write_errors == 0 && p.tow < 302400 + 200) one_second();
  ASSERT_GT(counters.log_write_errors, 0u) << "the disk did not fill";
  // Shown at once, and for as long as it lasts.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(log_state.log_failing);
    EXPECT_STREQ(log_state.log_fail_reason, "No space left on device");
    EXPECT_EQ(screen_text(4, 38, 14), "Log: ERROR    ");
    EXPECT_EQ(screen_colour(4, 38), LIGHT_RED);
    one_second();
  }
  fs::remove("filler");
  for (int i = 0; i < 5; ++i) one_second();
  EXPECT_FALSE(log_state.log_failing);
  EXPECT_EQ(screen_text(4, 38, 14), "Log:     1 sec");
  EXPECT_EQ(screen_colour(4, 38), GREY);
  log_close();

  const std::vector<std::string> lines = log_lines();
  for (const std::string& line : lines) EXPECT_TRUE(is_log_line(line)) << line;
  // A row for every second, but for one run of seconds that the line
  // before the next row names.
  unsigned long last = 0;
  int gaps = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i][0] == '#') continue;
    const unsigned long tow = std::stoul(lines[i].substr(10, 6));
    if (last != 0 && tow != last + 1) {
      ++gaps;
      ASSERT_GT(i, 0u);
      EXPECT_EQ(lines[i - 1], "#! no rows since tow " + std::to_string(last) + ": log error: at tow " + std::to_string(tow));
    }
    last = tow;
  }
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(last, p.tow);
}

// ---------------------------------------------------------------- ADEV file

TEST(RobustAdevFile, FilesWithoutReadingsGiveTheirConsoleLinesAndTheRunGoesOn) {
  TempFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::mt19937 random(12);
  std::string noise(100000, 0);
  for (char& b : noise) b = static_cast<char>(random());
  const std::string opened = "opened adev file\n";
  const std::string to_stab = " every reading, any kind of deviation, with bounds: vdoc-stab FILE (man vdoc-stab)\n";
  const std::string nothing_read = " min=1e+50  max=-1e+50 trend=0\n" + opened + to_stab + "\a";
  const std::string three_read = " min=2e-08  max=4e-08 trend=3\n";
  auto cannot = [](const std::string& name, const std::string& reason) {
    return "opening adev file: " + name + "\ncannot open adev file " + name + ": " + reason + "\n";
  };
  ASSERT_EQ(mkfifo("fifo", 0600), 0);

  struct Case {
    std::string name;
    std::string content;  // the file is not made when empty and write is false
    bool write;
    std::vector<std::string> expected;  // in this order, each right after the one before it
    const char* arg = nullptr;          // the option, when it is not /x=name
  };
  const Case cases[] = {
      {"absent", "", false, {cannot("absent", "No such file or directory") + summary}},
      {"", "", false, {cannot("", "No such file or directory") + summary}},
      {"DADOVUV4.", "", false, {cannot("DADOVUV4.", "No such file or directory") + summary}, "/x"},
      {".", "", false, {cannot(".", "not a regular file (a directory)") + summary}},
      // A FIFO nobody writes to would wait for ever.
      {"fifo", "", false, {cannot("fifo", "not a regular file (a FIFO)") + summary}},
      {"empty", "", true, {"opening adev file: empty\n" + nothing_read + summary}},
      {"nul", std::string(5000, '\0') + "\n" + std::string(200, '\0'), true, {nothing_read + summary}},
      {"noise", noise, true, {opened, "\a" + summary}},
      {"long line", "2e-08" + std::string(100000, 'x') + "\n3e-08\n4e-08\n", true,
       {three_read + opened + "2e-08 -> 2e-08 -> 2e-08\n3e-08 -> 3e-08 -> 3e-08\n4e-08 -> 4e-08 -> 4e-08\n" +
            " accepted 3 of 3 readings: 0 <= |0 - reading| < 8e-08; the tables use the newest 22000\n" + to_stab + "\a"}},
      // Read whole, the number is beyond any double: not a reading.
      {"long number", std::string(100000, '9') + "\n", true,
       {" min=1e+50  max=-1e+50 trend=0\n 1 lines without a reading ignored\n" + opened}},
      {"no numbers", "abc\nfoo 2e-08\n-\n\n   \n1e400\nnan\n2e-08\n3e-08\n4e-08\n", true,
       {three_read + " 5 lines without a reading ignored\n" + opened}},
      {"unreadable", "2e-08\n", true, {cannot("unreadable", "Permission denied") + summary}},
      {"readings with blanks\t.txt", "2e-08\n3e-08\n4e-08\n", true,
       {"opening adev file: readings with blanks\t.txt\n" + three_read + opened}},
  };
  const int other_user = geteuid() == 0 ? unprivileged_uid() : -1;
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string own_binary = copy_for_other_user(vdoc_binary(), folder.path());
  const std::string own_capture = copy_for_other_user(thunderbolt(), folder.path());
  for (const Case& c : cases) {
    const std::string path = folder.path() + "/" + c.name;
    if (c.write) std::ofstream(path, std::ios::binary) << c.content;
    RunOptions how{.dir = folder.path()};
    std::string binary = vdoc_binary();
    if (c.name == "unreadable") {
      if (geteuid() == 0 && other_user == -1) continue;
      fs::permissions(path, fs::perms::none);
      how.uid = other_user;
      binary = own_binary;
    }
    const RunResult r = run_program({binary, "/y=" + own_capture, "/b", c.arg ? c.arg : "/x=" + c.name}, how);
    expect_ended(r, c.name + " ");
    EXPECT_EQ(r.status, 0) << c.name;
    size_t at = 0;
    for (const std::string& e : c.expected) {
      const size_t found = r.output.find(e, at);
      EXPECT_NE(found, std::string::npos) << c.name << ": no\n" << e << "\nafter " << at << " in\n" << r.output.substr(0, 2000);
      if (found != std::string::npos) at = found + e.size();
    }
    EXPECT_NE(r.output.find(summary), std::string::npos) << c.name;
  }
}
