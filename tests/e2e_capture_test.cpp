// vdoc in batch mode on recordings of real receivers: it stays in step,
// counts, ends at the end of the file, and does not act on a packet that
// the end cuts off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "support/exit_summary.h"
#include "support/log_lines.h"
#include "support/tsip_packets.h"

using namespace vdoc::test;

namespace {

ExitSummary run_capture(const std::string& path, const std::string& dir = "") {
  const RunResult r = run_vdoc({"/y=" + path, "/b", "/l"}, {.dir = dir});
  EXPECT_EQ(r.status, 0) << path << "\n" << r.output;
  ExitSummary s;
  if (!exit_summary(r.output, s)) ADD_FAILURE() << path << ": no summary\n" << r.output;
  return s;
}

std::string capture(const char* name) { return capture_path(name); }

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

}  // namespace

TEST(E2eCapture, EveryRecordingIsReadToItsEnd) {
  const char* files[] = {"python-tsip-thunderbolt.bin",   "gpsd-trimble-smt-360.bin",        "gpsd-trimble-smtx.bin",
                         "gpsd-trimble-ressmt360-dr.bin", "gpsd-trimble-lassen_iq-3dfix.bin", "gpsd-trimble-lasseniq-bin2d.bin",
                         "gpsd-trimble-res720.bin"};
  for (const char* f : files) {
    const std::string dir = testing::TempDir() + "/capture_" + f;
    std::filesystem::remove_all(dir);
    const ExitSummary s = run_capture(capture(f), dir);
    // Never more packets than the file holds whole, and most of them even
    // where the layouts are another receiver's.
    const size_t whole = complete_packets(read_file(capture(f))).size();
    EXPECT_LE(s.packets, whole) << f;
    EXPECT_GE(s.packets, whole / 2) << f;
    EXPECT_LE(s.bad, whole) << f;
    EXPECT_TRUE(read_log(dir + "/RIZED.LOG").unknown.empty()) << f;
  }
}

TEST(E2eCapture, ThunderboltRecordingLogsEveryTimingReport) {
  const std::string dir = testing::TempDir() + "/capture_thunderbolt_log";
  std::filesystem::remove_all(dir);
  const ExitSummary s = run_capture(capture("python-tsip-thunderbolt.bin"), dir);
  EXPECT_EQ(s.packets, 211u);  // the recording begins on the first packet's DLE
  EXPECT_EQ(s.bad, 0u);
  const LogLines log = read_log(dir + "/RIZED.LOG");
  if (log.rows.empty()) FAIL() << "no data rows in the log";
  EXPECT_EQ(log.rows.size(), 105u);
  ASSERT_FALSE(log.headers.empty());
  EXPECT_NE(log.headers.front().find(" UTC "), std::string::npos);  // timing flags 0x03
  EXPECT_NE(log.headers.front().find(" Jun 2015 "), std::string::npos);
  EXPECT_EQ(log.adev_heads.size(), 4u);
}

TEST(E2eCapture, APacketTheEndCutsOffIsNotActedOn) {
  const Bytes whole = read_file(capture("python-tsip-thunderbolt.bin"));
  ASSERT_FALSE(whole.empty());
  // The recording again with the start of one more 0x8F-AC after its end,
  // and with only a lone DLE after it.
  const Bytes more_ac{0x10, 0x8F, 0xAC, 0x07, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00};
  const struct {
    const char* name;
    Bytes tail;
  } cuts[] = {{"inside_report", more_ac}, {"after_dle", Bytes{0x10}}};

  const std::string base_dir = testing::TempDir() + "/cut_whole";
  std::filesystem::remove_all(base_dir);
  const ExitSummary full = run_capture(capture("python-tsip-thunderbolt.bin"), base_dir);
  for (const auto& cut : cuts) {
    const std::string dir = testing::TempDir() + "/cut_" + cut.name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_file(dir + "/cut.bin", concat({whole, cut.tail}));
    const ExitSummary s = run_capture(dir + "/cut.bin", dir);
    EXPECT_EQ(s.packets, full.packets) << cut.name;
    EXPECT_EQ(s.bad, full.bad) << cut.name;
    // Nothing of it reaches the log: the same file as without it.
    EXPECT_EQ(read_file(dir + "/RIZED.LOG"), read_file(base_dir + "/RIZED.LOG")) << cut.name;
  }
}
