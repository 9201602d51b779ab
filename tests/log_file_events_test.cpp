// What happens to the log's file while a live run writes it: a copy and
// truncate (logrotate's copytruncate), a move, a delete, a full disk, a
// folder read-only at the start, a second program that wants the same log.
// After each, every line of every file is whole, every row is a row of a
// clean run of the same simulated receiver, and where rows are missing the
// line before the next row names why.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/tmpfs_mount.h"

using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

const std::string sim = "/y=sim:seed=9:start=1767225600:survey=30";

using Clock = std::chrono::steady_clock;

// Waits until done() holds, up to a deadline that holds on a loaded machine.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 60000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The whole lines of a file; a last line without its line feed is left out
// (a copy taken while a line was written may end so).
std::vector<std::string> whole_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool is_row(const std::string& line) { return !line.empty() && line[0] != '#'; }
unsigned long tow_of_row(const std::string& row) { return std::stoul(row.substr(10, 6)); }
// A row without its satellite count: which answers to the program's
// requests come first differs between a live and a batch run.
std::string without_sats(const std::string& row) { return row.substr(0, row.rfind('\t')); }

size_t rows_in(const std::string& path) {
  size_t n = 0;
  for (const std::string& l : whole_lines(file_text(path))) n += is_row(l);
  return n;
}

using CleanRows = std::map<unsigned long, std::string>;

CleanRows clean_run(const std::string& dir) {
  const RunResult r = run_vdoc({sim, "/g", "/b=7200", "/l"}, {.dir = dir, .timeout_ms = 60000});
  EXPECT_EQ(r.status, 0) << r.output;
  CleanRows rows;
  for (const std::string& l : whole_lines(file_text(dir + "/RIZED.LOG")))
    if (is_row(l)) rows[tow_of_row(l)] = without_sats(l);
  return rows;
}

// The "#!" line before a row after missing rows, naming a cause.
bool names_gap(const std::string& line) {
  return line.rfind("#! no rows since tow ", 0) == 0 || line.rfind("#! no rows before this one: ", 0) == 0 ||
         line.rfind("#! time jumped from tow ", 0) == 0;
}

// Every line of the file whole, every row a clean run's row, and rows
// missing only after a "#!" line that names why. Returns the rows.
size_t check_file(const std::string& path, const CleanRows& clean, bool whole_file, const char* cause = nullptr,
                  std::vector<unsigned long>* tows = nullptr) {
  SCOPED_TRACE(path);
  const std::string text = file_text(path);
  EXPECT_EQ(text.find('\0'), std::string::npos) << "NUL bytes in the file";
  if (whole_file) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the file ends inside a line";
  }
  const std::vector<std::string> lines = whole_lines(text);
  size_t rows = 0;
  unsigned long last = 0;
  std::string gap_line;  // the last "#!" gap line since the last row
  bool cause_named = cause == nullptr;
  for (const std::string& l : lines) {
    if (names_gap(l)) {
      gap_line = l;
      if (cause && l.find(cause) != std::string::npos) cause_named = true;
    }
    if (!is_row(l)) continue;
    ++rows;
    const unsigned long tow = tow_of_row(l);
    if (tows) tows->push_back(tow);
    const auto want = clean.find(tow);
    if (want == clean.end())
      ADD_FAILURE() << "a row of no clean run: " << l;
    else
      EXPECT_EQ(without_sats(l), want->second);
    if (rows > 1 && tow != last + 1) {
      EXPECT_FALSE(gap_line.empty()) << "rows missing without a mark before " << l;
    }
    last = tow;
    gap_line.clear();
  }
  EXPECT_TRUE(cause_named) << "no gap line names " << cause;
  return rows;
}

struct LiveRun {
  ChildProcess vdoc;
  std::string dir;
  bool start(const std::string& folder) {
    dir = folder;
    fs::create_directories(dir);
    // Off-screen, whatever display an earlier test of this process left set.
    return vdoc.start(vdoc_command({sim + ":speed=40", "/g", "/l"}),
                      {.dir = dir, .env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, .timeout_ms = 100000});
  }
  std::string log() const { return dir + "/RIZED.LOG"; }
  // Waits for n rows in the file; on a timeout, says what the run printed.
  bool rows_reach(size_t n, const std::string& path) {
    if (wait_until([&] { return rows_in(path) >= n; })) return true;
    vdoc.wait_for_output("\x01", 100);  // takes in what it printed
    ADD_FAILURE() << rows_in(path) << " rows in " << path << "; the run printed:\n" << vdoc.output();
    return false;
  }
  RunResult stop() { return vdoc.stop(SIGTERM); }
};

}  // namespace

TEST(LogFileEvents, EachEventLeavesWholeLinesTrueRowsAndMarkedGaps) {
  const std::string root = testing::TempDir() + "/vdoc_log_events";
  fs::remove_all(root);
  const CleanRows clean = clean_run(root + "/clean");
  ASSERT_GT(clean.size(), 3000u);

  struct Case {
    const char* name;
    // Runs the event on a live run whose log has rows; returns the files
    // to check after the run, besides RIZED.LOG.
    std::function<std::vector<std::string>(LiveRun&)> event;
    bool keeps_every_row;  // the files together hold a row for every second
  };
  const Case cases[] = {
      {"copy and truncate",
       [](LiveRun& live) {
         fs::copy_file(live.log(), live.dir + "/RIZED.LOG.1");
         fs::resize_file(live.log(), 0);
         EXPECT_TRUE(live.rows_reach(20, live.log()));
         return std::vector<std::string>{live.dir + "/RIZED.LOG.1"};
       },
       false},  // rows written between the copy and the truncation are gone
      {"move",
       [](LiveRun& live) {
         fs::rename(live.log(), live.dir + "/moved.log");
         EXPECT_TRUE(live.rows_reach(20, live.log()));
         EXPECT_TRUE(live.vdoc.wait_for_output("RIZED.LOG: moved or deleted, opened anew", 10000));
         return std::vector<std::string>{live.dir + "/moved.log"};
       },
       true},
      {"delete",
       [](LiveRun& live) {
         fs::remove(live.log());
         EXPECT_TRUE(live.rows_reach(20, live.log()));
         return std::vector<std::string>{};
       },
       false},
      {"second writer",
       [](LiveRun& live) {
         const RunResult second = run_vdoc({sim, "/g", "/l"}, {.dir = live.dir, .timeout_ms = 30000});
         EXPECT_EQ(second.status, 1) << second.output;
         EXPECT_NE(second.output.find("*** ERROR: RIZED.LOG: another vdoc is writing this log in this folder\n"),
                   std::string::npos)
             << second.output;
         EXPECT_TRUE(live.rows_reach(rows_in(live.log()) + 20, live.log()));
         return std::vector<std::string>{};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveRun live;
    ASSERT_TRUE(live.start(root + "/" + std::to_string(&c - cases)));
    ASSERT_TRUE(live.rows_reach(30, live.log())) << live.vdoc.output();
    const std::vector<std::string> others = c.event(live);
    const RunResult r = live.stop();
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<unsigned long> tows;
    check_file(live.log(), clean, true, nullptr, &tows);
    for (const std::string& other : others) check_file(other, clean, false, nullptr, &tows);
    EXPECT_GE(tows.size(), 20u);
    if (c.keeps_every_row) {
      std::sort(tows.begin(), tows.end());
      EXPECT_EQ(std::adjacent_find(tows.begin(), tows.end()), tows.end()) << "a row twice";
      // No row of the clean run between the first and the last is missing.
      for (size_t i = 1; i < tows.size(); ++i)
        EXPECT_EQ(clean.upper_bound(tows[i - 1]), clean.find(tows[i])) << "rows lost after tow " << tows[i - 1];
    }
  }
}

TEST(LogFileEvents, AFullDiskCostsRowsThatTheNextRowNames) {
  const std::string root = testing::TempDir() + "/vdoc_log_full_disk";
  fs::remove_all(root);
  const CleanRows clean = clean_run(root + "/clean");
  TmpfsMount disk(root + "/disk", 0, "64k");
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  LiveRun live;
  ASSERT_TRUE(live.start(root + "/disk"));
  ASSERT_TRUE(live.rows_reach(20, live.log())) << live.vdoc.output();
  {
    // Whatever room is left, taken by another file.
    std::ofstream filler(root + "/disk/filler", std::ios::binary);
    const std::string page(4096, 'f');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
  }
  ASSERT_TRUE(live.vdoc.wait_for_output("RIZED.LOG: cannot write the log: No space left on device", 30000))
      << live.vdoc.output();
  const size_t before = rows_in(live.log());
  // The disk stays full for a while: at the run's pace some 40 rows fall
  // due meanwhile, and are lost.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  fs::remove(root + "/disk/filler");
  ASSERT_TRUE(live.vdoc.wait_for_output("RIZED.LOG: written again", 30000)) << live.vdoc.output();
  EXPECT_TRUE(live.rows_reach(before + 10, live.log()));
  const RunResult r = live.stop();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" LOG WRITE ERRORS!!!\n"), std::string::npos) << r.output;
  check_file(live.log(), clean, true, ": log error: ");
}

TEST(LogFileEvents, AFolderReadOnlyAtTheStartIsWrittenOnceItCanBe) {
  const std::string root = testing::TempDir() + "/vdoc_log_read_only";
  fs::remove_all(root);
  const CleanRows clean = clean_run(root + "/clean");
  TmpfsMount disk(root + "/disk", MS_RDONLY, "256k");
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  LiveRun live;
  ASSERT_TRUE(live.start(root + "/disk"));
  const std::string refused = "RIZED.LOG: cannot open the log, trying again every log interval: Read-only file system";
  ASSERT_TRUE(live.vdoc.wait_for_output(refused, 30000)) << live.vdoc.output();
  // Some seconds of the run pass without a log.
  ASSERT_TRUE(live.vdoc.wait_for_output("new discipline state", 30000)) << live.vdoc.output();
  ASSERT_TRUE(disk.remount(0));
  ASSERT_TRUE(live.vdoc.wait_for_output("RIZED.LOG: opened", 30000)) << live.vdoc.output();
  EXPECT_TRUE(live.rows_reach(20, live.log()));
  const RunResult r = live.stop();
  EXPECT_EQ(r.status, 0) << r.output;
  // Said once, not once a second.
  EXPECT_EQ(r.output.find(refused, r.output.find(refused) + 1), std::string::npos) << r.output;
  check_file(live.log(), clean, true);
  const std::string text = file_text(live.log());
  EXPECT_EQ(text.rfind("# new run: vdoc ", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("#! no rows before this one: log error: at tow "), std::string::npos);
}
