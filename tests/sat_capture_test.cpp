// Recordings of real Trimble receivers through the main loop: the identity,
// health and satellite reports they carry are read in step and stored.
#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "reports/satellites.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/report_stream.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

void run_capture(const char* name) {
  const Bytes input = read_capture(name);
  ASSERT_FALSE(input.empty()) << name;
  prepare_program();
  run_main_loop(input);
}

}  // namespace

TEST(SatCapture, LassenTrackingAndSelectionReportsAreStored) {
  // 0x5C, 0x6D, 0x46 and 0x4B among reports without a decoder; the first
  // packet goes to the start-up synchronisation, the last one is unfinished.
  run_capture("gpsd-trimble-lassen_iq-3dfix.bin");
  EXPECT_EQ(counters.packet_count, 238u);
  EXPECT_EQ(counters.bad_packet_count, 0u);
  EXPECT_TRUE(satellites.rcvr_12ch);

  const SatInfo& s = satellites.sat_info[22];  // its last tracking report
  EXPECT_FLOAT_EQ(s.signal, 39.0f);
  EXPECT_NEAR(s.elevation, 64.036, 1e-3);
  EXPECT_NEAR(s.azimuth, 93.993, 1e-3);
  EXPECT_EQ(s.channel, 8);
  EXPECT_EQ(s.slot, 0);
  EXPECT_NEAR(satellites.sat_info[11].azimuth, 307.027, 1e-3);

  // The last selection lists PRNs 22 and 9.
  for (int prn = 1; prn <= MAX_PRN; ++prn) EXPECT_EQ(satellites.sat_info[prn].fix_prn, prn == 22 || prn == 9 ? prn : 0) << prn;

  // No signal-level report in the recording: the 12-row panel is empty.
  EXPECT_EQ(text_at(12, 0, 7), "PRN  AZ");
  for (int row = 13; row <= 24; ++row) EXPECT_EQ(text_at(row, 0, 4), " .. ") << row;
  EXPECT_EQ(satellites.used_sat_count, 0);
}

TEST(SatCapture, ResolutionIdentityAndConfigurationReports) {
  // The recording begins exactly on the DLE of the 0x45 report, which is
  // read as the first packet; 0x1C-81, 0x1C-83, 0x8F-42, 0x8F-A5 and a
  // longer 0x8F-A9 than the Thunderbolt's follow.
  run_capture("gpsd-trimble-ressmt360-dr.bin");
  EXPECT_EQ(counters.bad_packet_count, 0u);
  EXPECT_TRUE(satellites.rcvr_12ch);
  EXPECT_EQ(satellites.sat_rows, 12);
  EXPECT_EQ(text_at(2, 38, 24), "Mfg: 13:00  11 Apr 2019 ");
  EXPECT_EQ(text_at(3, 38, 21), "Ser: 3023.1195000112 ");
  EXPECT_EQ(text_at(0, 38, 4), "App:");
  // Stored as read, though the report is longer than this layout.
  EXPECT_EQ(rcvr_status.survey_save, 1);
  EXPECT_EQ(rcvr_status.survey_length, 2000u);
}
