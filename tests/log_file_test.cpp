// The log file: header blocks, data rows, temperature steps, the label,
// appending, and lines that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "display/colour.h"
#include "core/program_state.h"
#include "log/log.h"
#include "state/options.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

class LogFile : public testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override { prepare_program(); }
  static void run(const Bytes& reports) { run_main_loop(concat({sync_end, reports})); }
};

std::string thunderbolt() { return capture_path("python-tsip-thunderbolt.bin"); }

Primary at(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  Primary p;
  p.hours = hours;
  p.minutes = minutes;
  p.seconds = seconds;
  p.tow = tow_of(p);
  return p;
}

Bytes second(const Primary& p, float temperature = 42.75f) {
  Supplemental s;
  s.temperature = temperature;
  return concat({primary(p), supplemental(s)});
}

// While it lives, files of this process cannot grow beyond bytes: writes
// fail with EFBIG (the signal that would come with them is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace

TEST_F(LogFile, RealThunderboltCaptureGivesAHeaderAndOneRowPerSecond) {
  log_open();
  run(read_file(thunderbolt()));
  // Every line is in the file while the log is still open: nothing waits in
  // a buffer for the close.
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 109u);
  EXPECT_EQ(lines[0], "#");
  EXPECT_EQ(lines[1], "#  00:32:16 UTC   20 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[2], "#");
  EXPECT_EQ(lines[3], "# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats");
  EXPECT_EQ(lines[4], "00:32:16  520352\t7.70594e-09\t0.022162\t0.889387\t42.749981\t0 ");
  EXPECT_EQ(lines[108], "00:34:00  520456\t9.21547e-09\t0.003279\t0.889330\t42.749981\t0 ");
  EXPECT_EQ(log_text().find('\r'), std::string::npos);
}

TEST_F(LogFile, RowsComeEveryLogIntervalFirstAtOnce) {
  options.log_interval = 10;
  log_open();
  run(read_file(thunderbolt()));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 4u + 11u);
  EXPECT_EQ(lines[1], "#  00:32:16 UTC   20 Jun 2015 - interval 10 seconds");
  EXPECT_EQ(lines[4].substr(0, 8), "00:32:16");
  EXPECT_EQ(lines[5].substr(0, 8), "00:32:26");
  EXPECT_EQ(lines[14].substr(0, 8), "00:33:56");
}

TEST_F(LogFile, NoRowWhileTheTimeOfWeekIsZero) {
  options.log_interval = 10;
  log_open();
  Primary zero = at(12, 0, 0);
  zero.tow = 0;
  Primary still_zero = at(12, 0, 1);
  still_zero.tow = 0;
  run(concat({second(zero), second(still_zero), second(at(12, 0, 2)), second(at(12, 0, 3))}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 5u);  // the row that was due, at the first non-zero time of week
  EXPECT_EQ(lines[4].substr(0, 16), "12:00:02  302402");
}

TEST_F(LogFile, EveryHourStartsWithAHeader) {
  log_open();
  run(concat({second(at(12, 59, 59)), second(at(13, 0, 0)), second(at(13, 0, 1))}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4].substr(0, 8), "12:59:59");
  EXPECT_EQ(lines[6], "#  13:00:00 GPS   17 Jun 2015 - interval 1 seconds");
  EXPECT_EQ(lines[9].substr(0, 8), "13:00:00");
  EXPECT_EQ(lines[10].substr(0, 8), "13:00:01");
}

TEST_F(LogFile, TemperatureStepsOfAtLeastTwoHundredthsAreLogged) {
  struct Case {
    float before, after;
    const char* line;  // null: none
  };
  const Case cases[] = {
      {40.0f, 40.05f, "#! temperature spike: 0.049999 at tow 302402"},
      {40.0f, 39.95f, "#! temperature spike: -0.049999 at tow 302402"},
      {40.0f, 39.99f, nullptr},
      {0.0f, 40.0f, nullptr},  // no step from a temperature of exactly 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // A run of its own for each case: the time starts again.
    reset_program_state();
    prepare_program();
    std::filesystem::remove("RIZED.LOG");
    run(second(at(12, 0, 1), c.before));
    log_open();
    run(second(at(12, 0, 2), c.after));
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), c.line ? 6u : 5u);
    if (c.line) {
      EXPECT_EQ(lines[4], c.line);
    }
    EXPECT_EQ(lines.back().substr(0, 8), "12:00:02");
  }
}

// Whatever a run leaves in the log's state (its rows, the run's first line,
// a log switched off), a fresh program state logs the same bytes again as
// it did the first time.
TEST_F(LogFile, AFreshProgramStateLogsTheSameRunAsTheFirstTime) {
  const Bytes bytes = read_file(thunderbolt());
  log_open();
  run(bytes);
  log_close();
  const std::string first = log_text();
  ASSERT_EQ(first.rfind("# new run", 0), 0u);
  std::filesystem::remove("RIZED.LOG");
  reset_program_state();
  prepare_program();
  log_open();
  run(bytes);
  log_close();
  EXPECT_EQ(log_text(), first);
}

TEST_F(LogFile, WithALongerIntervalOnlyTheStepIntoTheRowCounts) {
  options.log_interval = 2;
  log_open();
  run(concat({second(at(12, 0, 1), 40.0f), second(at(12, 0, 2), 40.5f), second(at(12, 0, 3), 40.505f)}));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(0, 8), "12:00:03");
}

TEST_F(LogFile, LabelShowsTheLogState) {
  options.log_interval = 300;
  log_open();
  EXPECT_EQ(screen_text(4, 38, 14), "Log:   300 sec");
  EXPECT_EQ(screen_colour(4, 38), GREY);
  log_close();
  EXPECT_EQ(screen_text(4, 38, 14), "Log: OFF      ");
  log_close();  // closing a closed log only draws the label
  EXPECT_EQ(screen_text(4, 38, 14), "Log: OFF      ");
}

TEST_F(LogFile, OpeningAppendsToWhatIsThere) {
  { std::ofstream("RIZED.LOG") << "kept\n"; }
  log_open();
  run(second(at(12, 0, 1)));
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "kept");
}

TEST_F(LogFile, LinesThatCannotBeWrittenAreCountedAndShown) {
  log_open();
  ASSERT_NE(log_state.log_file, nullptr);
  {
    const FileSizeLimit nothing_fits(0);
    run(concat({second(at(12, 0, 1)), second(at(12, 0, 2)), second(at(12, 0, 3))}));
  }
  // The header, three rows, and before the second and the third the line
  // that says rows are missing.
  EXPECT_EQ(counters.log_write_errors, 4u + 3u + 2u);
  EXPECT_NE(log_state.log_file, nullptr);          // logging goes on: the disk may get room again
  EXPECT_TRUE(log_state.log_failing);
  EXPECT_STREQ(log_state.log_fail_reason, "File too large");
  EXPECT_EQ(screen_text(4, 38, 14), "Log: ERROR    ");
  EXPECT_EQ(screen_colour(4, 38), LIGHT_RED);

  run(second(at(12, 0, 4)));  // the limit is gone: the row is written
  EXPECT_FALSE(log_state.log_failing);
  EXPECT_STREQ(log_state.log_fail_reason, "");
  EXPECT_EQ(screen_text(4, 38, 14), "Log:     1 sec");
  EXPECT_EQ(screen_colour(4, 38), GREY);
  EXPECT_EQ(counters.log_write_errors, 4u + 3u + 2u);
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "#! no rows before this one: log error: at tow 302404");
  EXPECT_EQ(lines[1].substr(0, 8), "12:00:04");
}

TEST_F(LogFile, ALogThatCannotBeOpenedIsCountedAndShowsItsLabel) {
  std::filesystem::create_directory("RIZED.LOG");
  log_open();
  EXPECT_EQ(log_state.log_file, nullptr);
  EXPECT_EQ(counters.log_write_errors, 1u);
  EXPECT_TRUE(log_state.log_failing);
  EXPECT_STREQ(log_state.log_fail_reason, "Is a directory");
  EXPECT_EQ(screen_text(4, 38, 14), "Log: ERROR    ");
  EXPECT_EQ(screen_colour(4, 38), LIGHT_RED);
  run(second(at(12, 0, 1)));
  EXPECT_EQ(counters.log_write_errors, 2u);  // tried again at the report, and counted again
  EXPECT_EQ(log_state.log_file, nullptr);

  // Once the name is free, opening the log again works and the label says so.
  std::filesystem::remove("RIZED.LOG");
  log_open();
  EXPECT_NE(log_state.log_file, nullptr);
  EXPECT_FALSE(log_state.log_failing);
  EXPECT_EQ(screen_text(4, 38, 14), "Log:     1 sec");
}

TEST_F(LogFile, OptionLOpensTheLogOfABatchRun) {
  const RunResult r = run_vdoc({"/y=" + thunderbolt(), "/b", "/l=50"}, {.dir = folder.path() + "/run"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("LOG WRITE ERRORS"), std::string::npos);
  std::filesystem::current_path(folder.path() + "/run");
  const std::vector<std::string> lines = log_lines();
  // The header, three rows, then the stability tables written at exit.
  ASSERT_GT(lines.size(), 4u + 3u + 1u);
  EXPECT_EQ(lines[1], "#  00:32:16 UTC   20 Jun 2015 - interval 50 seconds");
  EXPECT_EQ(lines[6].substr(0, 8), "00:33:56");
  EXPECT_EQ(lines[7], "#");
  EXPECT_EQ(lines[8].substr(0, 17), "#  PPS ADEV over ");
}

TEST_F(LogFile, ExitSummaryCountsTheLinesLost) {
#ifdef __SANITIZE_THREAD__
  // The ThreadSanitizer runtime writes a file of its own while the program
  // loads, which a file size limit of 0 stops before main.
  GTEST_SKIP() << "a ThreadSanitizer program cannot start without writing a file";
#endif
  // Every line the same run writes to a working disk is lost when no byte
  // fits; standard error says why once.
  ASSERT_EQ(run_vdoc({"/y=" + thunderbolt(), "/b", "/l"}, {.dir = folder.path() + "/good"}).status, 0);
  std::filesystem::current_path(folder.path() + "/good");
  const size_t lines = log_lines().size() + 1;  // and the run's opening line
  const RunResult r =
      run_vdoc({"/y=" + thunderbolt(), "/b", "/l"}, {.dir = folder.path() + "/run", .file_size_limit = 0});
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.status, 2);  // a batch run whose log is incomplete fails
  EXPECT_NE(r.output.find("*** " + std::to_string(lines) + " LOG WRITE ERRORS!!!\n"), std::string::npos) << r.output;
  const std::string why = "vdoc: " + folder.path() + "/run/RIZED.LOG: cannot write the log: File too large\n";
  const size_t said = r.output.find(why);
  EXPECT_NE(said, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(why, said + 1), std::string::npos) << r.output;
}
