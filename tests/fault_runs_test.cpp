// Long batch runs against the simulated receiver with every fault it can
// make, alone and all together: the program never crashes or hangs, counts
// what it must, recovers, and its log stays well formed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
// GCC 12 warns falsely about std::function inside std::regex at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

using namespace vdoc::test;

namespace {

// Every kind of line the log can hold.
const std::regex log_line_kinds[] = {
    std::regex(R"(#)"),
    std::regex(R"(#  \d\d:\d\d:\d\d (UTC|GPS)   \d\d (\?\?\?|[A-Z][a-z][a-z]) \d{4} - interval \d+ seconds)"),
    std::regex("# tow\t\t\tpps\\(sec\\) \tosc\\(ppb\\)\tdac\\(v\\)  \ttemp\\(C\\)\t\tsats"),
    // Data row; NaN measurements from the receiver print as nan.
    std::regex(R"(\d\d:\d\d:\d\d  [ \d]{5}\d+\t[-+.\w]+(\t(-?[\d.]+|-?nan)){3}\t-?\d+ )"),
    std::regex(R"(#! temperature spike: -?\d+\.\d{6} at tow \d+)"),
    std::regex(R"(#! new (reciever mode|gps status|discipline mode|discipline state): .+: at tow \d+)"),
    std::regex(R"(#! new (critical|minor) alarm state [0-9A-F]{4}:  .*: at tow \d+)"),
    std::regex(R"(#! Leapsecond: \d\d:\d\d:\d\d (UTC|GPS)   \d\d [A-Za-z?]{3} \d{4} - interval \d+ seconds)"),
    std::regex(R"(#! New UTC offset: -?\d+ seconds)"),
    std::regex(R"(#! oscillator (aging|temperature coefficient) [-+]\d+\.\d{5} ppb/(day|C) \+- \d+\.\d{5} over \d+\.\d h)"),
    std::regex(R"(#! holdover of \d+ s ended: predicted error -?\d+\.\d ns \+- \d+\.\d, measured -?\d+\.\d ns)"),
    std::regex(R"(#  (PPS|OSC) (ADEV|OADEV) over \d+ points - sample period=\d+ secs)"),
    std::regex(R"(# +\d+ tau  \d\.\d{4}e[-+]\d\d \(n=\d+\))"),
    std::regex(R"(# new run: vdoc .+)"),
    std::regex(R"(#! no rows (since tow \d+|before this one): )"
               R"((no data from the receiver|implausible timing reports|log error|log switched off by the operator))"
               R"((, (no data from the receiver|implausible timing reports|log error|log switched off by the operator))*)"
               R"(: at tow \d+)"),
    std::regex(R"(#! time jumped from tow \d+: at tow \d+)"),
    std::regex(R"(#! (operator command \(keys? [^)]+\)|log switched (on|off) by the operator \(key l\)).*: at tow \d+)"),
    std::regex(R"(#! stability gap: tow \d+ after tow \d+, new segment)"),
    std::regex(R"(#  (PPS|OSC) stability over \d+ readings in \d+ segments - tau0=1 secs \(.*\))"),
    std::regex(R"(# (adev|oadev|mdev|tdev|hdev|ohdev|totdev|mtie|tierms) +\d+ tau  \d\.\d{4}e[-+]\d\d \(n=\d+\))"
               R"(( +-?\d \[\d\.\d{4}e[-+]\d\d \d\.\d{4}e[-+]\d\d\])?)"),
};

bool known_kind(const std::string& line) {
  for (const std::regex& kind : log_line_kinds)
    if (std::regex_match(line, kind)) return true;
  return false;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

unsigned long summary_count(const std::string& output, const std::string& what) {
  const std::smatch m = [&] {
    std::smatch r;
    std::regex_search(output, r, std::regex(R"((\d+) packets\.  (\d+) bad packets)"));
    return r;
  }();
  if (m.empty()) return ~0ul;
  return std::stoul(m[what == "packets" ? 1 : 2]);
}

struct FaultCase {
  const char* faults;
  const char* time_ref;  // /g or /u: the time the receiver reports in
  bool framing;         // the fault breaks packets: bad packets are counted
  const char* log_has;  // a line the fault must leave in the log ("" for none)
};

}  // namespace

TEST(FaultRuns, EveryFaultAloneAndAllTogether) {
  const FaultCase cases[] = {
      {"corrupt@900+60/1800", "/g", true, ""},
      {"drop@900+60/1800", "/g", true, ""},
      {"garbage@900+60/1800", "/g", true, ""},
      {"truncate@900+60/1800", "/g", true, ""},
      // Surplus bytes are skipped without counting a bad packet.
      {"overlong@900+60/1800", "/g", false, ""},
      {"unknown@900+60/1800", "/g", false, ""},
      {"nan@900+60/1800", "/g", false, ""},
      {"silence@900+60/1800", "/g", false, ""},
      // In UTC the inserted second shows as 60; in GPS time, which has no
      // leap seconds, as a new UTC offset.
      {"leap@900", "/u", false, "#! Leapsecond: "},
      {"leap@900", "/g", false, "#! New UTC offset: "},
      {"utc@900", "/g", false, "#! New UTC offset: "},
      {"alarms@900+60", "/g", false, "#! new minor alarm state "},
      {"critical@900+60", "/g", false, "#! new critical alarm state "},
      {"all", "/u", true, "#! Leapsecond: "},
  };
  const std::string root = testing::TempDir() + "/vdoc_fault_runs";
  std::filesystem::remove_all(root);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.faults) + " " + c.time_ref);
    const std::string dir = root + "/" + std::to_string(&c - cases);
    const RunResult r = run_vdoc(
        {"/y=sim:seed=11:start=1767225600:survey=120:faults=" + std::string(c.faults), c.time_ref, "/b=10800", "/l"},
        {.dir = dir, .timeout_ms = 60000});
    ASSERT_FALSE(r.timed_out) << r.output;
    ASSERT_EQ(r.signal, 0) << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    const unsigned long packets = summary_count(r.output, "packets");
    const unsigned long bad = summary_count(r.output, "bad");
    ASSERT_NE(packets, ~0ul) << r.output;
    EXPECT_GT(packets, 2u * 10000u);  // about five packets a second, less the faults
    if (c.framing)
      EXPECT_GT(bad, 0u);
    else
      EXPECT_EQ(bad, 0u);
    // The arithmetic faults of not-a-number readings come with their cause.
    // A corrupted byte may happen to make a reading not a number as well.
    const bool nan = std::string(c.faults) == "nan@900+60/1800" || std::string(c.faults) == "all";
    const bool may_nan = std::string(c.faults).starts_with("corrupt");
    const bool nan_line =
        r.output.find(" NaN OR INFINITE OFFSETS FROM THE RECEIVER (the last good value kept)\n") != std::string::npos;
    if (!may_nan) {
      EXPECT_EQ(nan_line, nan) << r.output;
    }

    const std::vector<std::string> lines = lines_of(dir + "/RIZED.LOG");
    size_t rows = 0, strangers = 0;
    bool has = *c.log_has == 0;
    for (const std::string& line : lines) {
      if (!known_kind(line) && ++strangers <= 3) ADD_FAILURE() << "not a log line: \"" << line << "\"";
      if (!line.empty() && line[0] != '#') ++rows;
      if (line.rfind(c.log_has, 0) == 0) has = true;
    }
    EXPECT_EQ(strangers, 0u);
    EXPECT_TRUE(has) << "no line beginning \"" << c.log_has << "\"";
    // One row per second once the receiver has time, less what the faults
    // spoiled: the program recovers after each of them.
    EXPECT_GT(rows, 10800u * 8 / 10);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 2), "# ");  // the exit tables were written last
  }
}

TEST(FaultRuns, SignalsPipesAndReceiverFaultsTogetherLoseNothingFromTheLog) {
  // The same simulated receiver twice: once read to its end as a batch run,
  // once live, with every receiver fault, a capture reader that quits, and
  // a hang-up at the end. The live log holds exactly the batch log's lines
  // up to where it stopped, then the exit tables.
  const std::string sim = "/y=sim:seed=5:start=1767225600:survey=60:faults=all";
  const std::string root = testing::TempDir() + "/vdoc_fault_run_signals";
  std::filesystem::remove_all(root);
  const RunResult batch = run_vdoc({sim, "/g", "/b=3600", "/l"}, {.dir = root + "/batch", .timeout_ms = 60000});
  ASSERT_EQ(batch.status, 0) << batch.output;

  std::filesystem::create_directories(root + "/live");
  const std::string fifo = root + "/live/capture.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ChildProcess live;
  ASSERT_TRUE(live.start(vdoc_command({sim + ":speed=300", "/g", "/l", "/w=capture.fifo"}),
                         {.dir = root + "/live", .timeout_ms = 60000}));
  const int reader = open(fifo.c_str(), O_RDONLY);  // the capture waits for it
  ASSERT_GE(reader, 0);
  char some[4096];
  ASSERT_GT(read(reader, some, sizeof some), 0);
  close(reader);
  std::this_thread::sleep_for(std::chrono::seconds(4));  // some 1200 simulated seconds
  const RunResult r = live.stop(SIGTERM);
  ASSERT_FALSE(r.timed_out) << r.output;
  ASSERT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" CAPTURE WRITE ERRORS!!!\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" NaN OR INFINITE OFFSETS FROM THE RECEIVER"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("LOG WRITE ERRORS"), std::string::npos) << r.output;

  // The data rows by time of week, without the satellite count: which
  // answers to the program's requests come first differs between a live
  // and a batch run, and with them which packets the random faults spoil.
  auto rows_of = [](const std::vector<std::string>& lines, size_t end) {
    std::map<unsigned long, std::string> rows;
    for (size_t i = 0; i < end; ++i)
      if (!lines[i].empty() && lines[i][0] != '#')
        rows[std::stoul(lines[i].substr(10, 6))] = lines[i].substr(0, lines[i].rfind('\t'));
    return rows;
  };
  const std::vector<std::string> batch_lines = lines_of(root + "/batch/RIZED.LOG");
  const std::vector<std::string> got = lines_of(root + "/live/RIZED.LOG");
  size_t tables = 0;
  while (tables < got.size() && got[tables].rfind("#  PPS ADEV over ", 0) != 0) ++tables;
  ASSERT_LT(tables, got.size()) << "no exit tables";
  const auto rows = rows_of(got, tables);
  const auto expected = rows_of(batch_lines, batch_lines.size());
  ASSERT_GT(rows.size(), 600u) << "the live run was too short to show much";
  // A spoiled packet costs its row, or leaves the last values in it, in
  // either run; beyond those few the live log has every row of the batch.
  size_t missing = 0, differing = 0;
  for (auto e = expected.begin(); e != expected.end() && e->first <= rows.rbegin()->first; ++e) {
    const auto row = rows.find(e->first);
    if (row == rows.end())
      ++missing;
    else if (row->second != e->second)
      ++differing;
  }
  EXPECT_LE(missing + differing, rows.size() / 50) << missing << " rows of the batch run are not in the live log, "
                                                   << differing << " differ";
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(known_kind(got[i])) << got[i];
  for (size_t i = tables; i < got.size(); ++i) EXPECT_EQ(got[i][0], '#') << got[i];
  EXPECT_EQ(got.back().substr(0, 2), "# ");
}

TEST(FaultRuns, SpoiledReportsLeaveNoRowOfAnUntrueTime) {
  // A byte flipped, dropped or added on the line: no row repeats a time,
  // goes back, or has a time of week other than its clock's, and where rows
  // are missing the line before the next one names why.
  const std::string root = testing::TempDir() + "/vdoc_fault_run_times";
  std::filesystem::remove_all(root);
  for (const char* faults : {"corrupt@600+600/1200", "drop@600+600/1200", "truncate@600+600/1200",
                             "overlong@600+600/1200", "all"}) {
    SCOPED_TRACE(faults);
    const std::string dir = root + "/" + faults;
    const RunResult r = run_vdoc({"/y=sim:seed=4:start=1767225600:survey=60:faults=" + std::string(faults), "/g",
                                  "/b=7200", "/l"},
                                 {.dir = dir, .timeout_ms = 60000});
    ASSERT_EQ(r.status, 0) << r.output;
    unsigned long last = 0;
    bool marked = false;  // a "#!" line names a gap since the last row
    size_t rows = 0, gaps = 0;
    for (const std::string& line : lines_of(dir + "/RIZED.LOG")) {
      if (line.rfind("#! no rows ", 0) == 0 || line.rfind("#! time jumped ", 0) == 0) marked = true;
      if (line.empty() || line[0] == '#') continue;
      ++rows;
      const unsigned long tow = std::stoul(line.substr(10, 6));
      const unsigned long clock =
          std::stoul(line.substr(0, 2)) * 3600 + std::stoul(line.substr(3, 2)) * 60 + std::stoul(line.substr(6, 2));
      EXPECT_EQ(tow % 86400, clock) << line;
      if (rows > 1 && tow != last + 1) {
        ++gaps;
        EXPECT_TRUE(marked) << "no mark before " << line;
        EXPECT_TRUE(tow > last || marked) << "back in time: " << line;
      }
      last = tow;
      marked = false;
    }
    // The faults last half of the run, and some spoil every report then.
    EXPECT_GT(rows, 7200u * 4 / 10);
    EXPECT_GT(gaps, 0u);  // the faults did cost rows
  }
}
