// vdoc-stab as a user runs it: the CSV table, bad input stopped with its
// line, a log's pps column parted at its gaps, and the exported records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adev/stab_records.h"
#include "adev/stability.h"
#include "support/adev_samples.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

const std::string phasedat = std::string(VDOC_DATA_DIR) + "/adev-ref/phasedat/input.txt";

// What one run of the tool left: the exit status and standard output in result, the text of
// standard error in errors.
struct StabRun {
  RunResult result;
  std::string errors;
};

// Runs vdoc-stab with the given arguments and waits for it. Standard error goes to a file of fixed
// name, which is copied into the result here because the next call uses the same file. Keeping the
// two streams apart lets a test compare the CSV without the messages.
StabRun run_stab(const std::vector<std::string>& args) {
  std::vector<std::string> argv{binary_dir() + "/vdoc-stab"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions how;
  how.error_file = testing::TempDir() + "/vdoc-stab.err";
  StabRun r{run_program(argv, how), {}};
  std::ifstream f(how.error_file);
  std::stringstream ss;
  ss << f.rdbuf();
  r.errors = ss.str();
  return r;
}

// The newline that ends the text adds no empty last element, so the size is the number of rows; an
// empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  return lines;
}

// A file that cannot be opened reads as an empty text, so a missing export shows up in the
// callers' line counts.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A log of two runs of rows 1 s apart, parted by a silence of ten seconds
// (the tow jumps): the header block as vdoc writes it, then the rows.
std::string log_with_gap(std::vector<double>& first, std::vector<double>& second) {
  std::string text = "#\n#  23:59:55 UTC   01 Jan 2027 - interval 1 seconds\n#\n"
                     "# tow\t\t\tpps(sec) \tosc(ppb)\tdac(v)  \ttemp(C)\t\tsats\n";
  // Rows carry only the time of day, so their date has to come from the header above them. %g
  // keeps six significant digits, enough for these offsets of whole nanoseconds (2.016e-06 at
  // most), so the values read back can be compared with the originals.
  auto row = [&](int second_of_day, long tow, double pps) {
    char line[160];
    std::snprintf(line, sizeof line, "%02d:%02d:%02d  %6ld\t%g\t%f\t%f\t%f\t%d \n", second_of_day / 3600 % 24,
                  second_of_day / 60 % 60, second_of_day % 60, tow, pps, 0.001, 2.5, 40.0, 8);
    text += line;
  };
  for (int i = 0; i < 40; ++i) {
    first.push_back(1e-9 * ((i * 7919) % 13));
    // Rows 0 to 4 run from 23:59:55 to 23:59:59 and row 5 is 00:00:00, while the tow counts on
    // from 500004 to 500005. Midnight therefore must not part the record.
    row(86395 + i - (i >= 5 ? 86400 : 0), 500000 + i, first.back());
    if (i == 4) text += "#\n#  00:00:00 UTC   02 Jan 2027 - interval 1 seconds\n#\n#! new gps status: Doing fixes: at tow 500005\n";
  }
  for (int i = 0; i < 30; ++i) {
    // The first run ends at tow 500039 and this one starts at 500050. The 2 microsecond offset
    // dwarfs the noise of at most 16 ns, so any difference taken across the gap would stand out.
    second.push_back(2e-6 + 1e-9 * ((i * 104729) % 17));
    row(50 + i, 500050 + i, second.back());
  }
  return text;
}

TEST(StabTool, CsvHasTheExactHeaderAndARowPerKindAndFactor) {
  const StabRun r = run_stab({"--csv", "--kinds=oadev,mtie", phasedat});
  ASSERT_EQ(r.result.status, 0) << r.errors;
  const std::vector<std::string> lines = lines_of(r.result.output);
  // The header, then eight OADEV factors from 1 to 128 and nine MTIE factors from 1 to 511.
  ASSERT_EQ(lines.size(), 1u + 8 + 9);
  EXPECT_EQ(lines[0], "kind,af,tau,n,alpha,min,sigma,max");
  // The file has 1001 readings and OADEV has N - 2 af terms: 999 at factor 1, and 1001 - 256 = 745
  // at 128. The 2.85 begins the lower bound, not sigma.
  EXPECT_EQ(lines[1].rfind("oadev,1,1,999,0,2.85", 0), 0u) << lines[1];
  EXPECT_EQ(lines[8].rfind("oadev,128,128,745,0,", 0), 0u) << lines[8];
  EXPECT_EQ(lines[9], "mtie,1,1,1000,,,5.059708e-01,");  // no noise type or bounds: empty fields
  // MTIE counts windows, N - af of them: 1001 - 511 = 490.
  EXPECT_EQ(lines[17].rfind("mtie,511,511,490,,,", 0), 0u) << lines[17];
}

TEST(StabTool, BadInputStopsWithTheReason) {
  struct Case {
    std::string file_text;  // empty: no file made, the arguments alone
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"1e-9\n\n# comment\n2e-9\n3e-9 4e-9\n", {}, ":5: not a reading: 3e-9 4e-9"},
      {"1e-9\nnan\n", {}, ":2: not a reading: nan"},
      {"1e-9\n", {"--taus=weekly"}, "--taus is all, octave or decade: weekly"},
      {"1e-9\n", {"--kinds=adev,allan"}, "unknown kind 'allan'"},
      {"1e-9\n", {"--af=1,0"}, "--af needs positive whole averaging factors: 0"},
      {"1e-9\n", {"--tau0=-1"}, "--tau0 needs a positive number of seconds"},
      {"1e-9\n", {"--log", "--freq"}, "--freq does not apply"},
      {"1e-9\n", {"--export-format=mjd", "--export=out.txt"}, "needs the readings' times"},
      {"12:00:00  100\t1e-9\t0\t0\t0\t8 \n", {"--log"}, ":1: a log row before any header"},
      {"", {"/nonexistent/readings.txt"}, "cannot open /nonexistent/readings.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The file goes last, after the options; the case without a text names its own path in the
    // arguments.
    if (!c.file_text.empty()) args.push_back(write_temp_file("readings.txt", c.file_text));
    const StabRun r = run_stab(args);
    EXPECT_EQ(r.result.status, 1) << c.message;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    // Nothing may be printed before the failure, even where good readings come ahead of the bad
    // line.
    EXPECT_EQ(r.result.output, "") << c.message;
  }
}

// The log's pps column in two segments: the statistics pool the two, and
// the records carry each segment's own time stamps across the midnight
// header.
TEST(StabTool, LogGapPartsTheRecordAndTheExportKeepsTheTimes) {
  std::vector<double> first, second;
  // This call also fills first and second, which the expected values below are computed from.
  const std::string log = write_temp_file("RIZED.LOG", log_with_gap(first, second));
  const std::string phase = testing::TempDir() + "/phase.txt", freq = testing::TempDir() + "/freq.txt";
  const StabRun r =
      run_stab({"--log", "--csv", "--kinds=oadev", "--af=1", "--export=" + phase, "--export-freq=" + freq, log});
  ASSERT_EQ(r.result.status, 0) << r.errors;
  EXPECT_NE(r.errors.find("70 readings in 2 segments"), std::string::npos) << r.errors;

  const PhaseSeries halves[] = {{first, 1.0}, {second, 1.0}};
  // The library's own pooled result over the same doubles is the reference. Each segment gives N -
  // 2 terms at factor 1, so n is 38 + 28 = 66.
  const StabValue pooled = stab_value(StabKind::oadev, halves, 1);
  const std::vector<std::string> rows = lines_of(r.result.output);
  ASSERT_EQ(rows.size(), 2u);
  char expected[64];
  // Written with the CSV's six decimals and a comma on each side, so that it can only match a
  // whole field.
  std::snprintf(expected, sizeof expected, ",%.6e,", pooled.sigma);
  EXPECT_EQ(rows[1].rfind("oadev,1,1," + std::to_string(pooled.n) + ",", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find(expected), std::string::npos) << rows[1] << " " << expected;

  const std::vector<std::string> p = lines_of(read_file(phase));
  ASSERT_EQ(p.size(), 70u);
  const double day1 = modified_julian_day(2027, 1, 1);
  double mjd, value;
  ASSERT_EQ(std::sscanf(p[0].c_str(), "%lf %lf", &mjd, &value), 2);
  // A tolerance of 1e-9 day is about 86 microseconds, far below the one second between rows.
  EXPECT_NEAR(mjd, day1 + 86395 / 86400.0, 1e-9);
  EXPECT_DOUBLE_EQ(value, first[0]);
  ASSERT_EQ(std::sscanf(p[39].c_str(), "%lf %lf", &mjd, &value), 2);
  EXPECT_NEAR(mjd, day1 + 1 + 34 / 86400.0, 1e-9);  // after midnight, still the first segment
  ASSERT_EQ(std::sscanf(p[40].c_str(), "%lf %lf", &mjd, &value), 2);
  EXPECT_NEAR(mjd, day1 + 1 + 50 / 86400.0, 1e-9);  // the second segment's own start
  EXPECT_DOUBLE_EQ(value, second[0]);

  const std::vector<std::string> f = lines_of(read_file(freq));
  // A segment of N phases gives N - 1 frequencies.
  ASSERT_EQ(f.size(), 39u + 29u);  // no frequency step across the gap
  ASSERT_EQ(std::sscanf(f[39].c_str(), "%lf %lf", &mjd, &value), 2);
  // A frequency is stamped with the start of its interval: this one spans 00:00:50 to 00:00:51 and
  // carries the 50. Its value is 9 ns over 1 s, or 9e-9.
  EXPECT_NEAR(mjd, day1 + 1 + 50 / 86400.0, 1e-9);
  EXPECT_NEAR(value, second[1] - second[0], 1e-21);
}

// A frequency file exported as plain phase and read back as phase gives
// the same table: the record round-trips.
TEST(StabTool, PlainPhaseExportReadsBackTheSame) {
  const std::string y = write_temp_file("freq.txt", "892\n809\n823\n798\n671\n644\n883\n903\n677\n");
  const std::string x = testing::TempDir() + "/phase.txt";
  const StabRun from_freq = run_stab({"--freq", "--tau0=10", "--csv", "--export=" + x, y});
  ASSERT_EQ(from_freq.result.status, 0) << from_freq.errors;
  // Nine frequencies are the steps between ten phases.
  EXPECT_EQ(lines_of(read_file(x)).size(), 10u);
  // The exported file is read as phase, so --freq is gone, but --tau0 has to be given again
  // because the file holds readings alone.
  const StabRun from_phase = run_stab({"--tau0=10", "--csv", x});
  ASSERT_EQ(from_phase.result.status, 0) << from_phase.errors;
  // The whole CSV must match as text, so the export has to keep enough digits for every printed
  // figure to come out the same.
  EXPECT_EQ(from_phase.result.output, from_freq.result.output);
  // ADEV at factor 1 has N - 2 = 8 terms from the ten phases; the leading newline ties the match
  // to the start of a row.
  EXPECT_NE(from_freq.result.output.find("\nadev,1,10,8,"), std::string::npos) << from_freq.result.output;
}

TEST(StabTool, ModifiedJulianDays) {
  // The day count starts at zero on this date.
  EXPECT_EQ(modified_julian_day(1858, 11, 17), 0);
  EXPECT_EQ(modified_julian_day(2000, 1, 1), 51544);
  EXPECT_EQ(modified_julian_day(2027, 1, 2), 61407);
  // 2024 is a leap year, so 29 February lies between the two dates; in a common year the
  // difference would be 1.
  EXPECT_EQ(modified_julian_day(2024, 3, 1) - modified_julian_day(2024, 2, 28), 2);
}

}  // namespace
