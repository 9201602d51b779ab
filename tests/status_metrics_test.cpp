// The metrics text the status server serves, written without a library:
// promtool accepts it with every family present, and the lines that need
// care (escaped labels, values that are not finite, large counts, small
// deviations) come out as the format spells them.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "net/status_metrics.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;

TEST(StatusMetrics, EveryFamilyPassesPromtoolAndAwkwardValuesAreSpelledAsTheFormatSays) {
  StatusSnapshot s;
  s.have_status = s.have_sats = s.have_versions = s.have_serial = true;
  s.pps_offset = std::numeric_limits<float>::quiet_NaN();
  s.osc_offset = std::numeric_limits<float>::infinity();
  s.dac_voltage = -std::numeric_limits<float>::infinity();
  s.temperature = 0.1f;
  s.holdover_secs = 4294967295u;
  s.rcvr_mode = 250;  // no name of its own: the code is the label
  s.have_versions = false;  // the info metric keeps its labels
  s.have_serial = true;
  s.packets = 4000000000u;
  s.pps_adev.pps = true;
  s.pps_adev.rows = 1;
  s.pps_adev.row[0] = {10, 1.25e-11f, 8};
  s.serial_number = 12345;
  const std::string text = status_metrics_text(&s, status_labels(), {1, 1, 1700000000, 1 + 2500000000});

  const RunResult check = run_program({"promtool", "check", "metrics"}, {.input = text});
  EXPECT_EQ(check.status, 0) << check.output << text;
  EXPECT_EQ(check.output, "") << text;
  for (const char* line : {
           "# HELP vdoc_pps_offset_seconds PPS offset the receiver reports\n"
           "# TYPE vdoc_pps_offset_seconds gauge\n"
           "vdoc_pps_offset_seconds NaN\n",
           "vdoc_oscillator_offset_ratio +Inf\n",
           "vdoc_dac_volts -Inf\n",
           "vdoc_temperature_celsius 0.1\n",
           "vdoc_holdover_seconds 4294967295\n",
           "vdoc_last_report_age_seconds 2.5\n",
           "vdoc_receiver_mode{state=\"code_fa\"} 1\n",
           "vdoc_receiver_info{serial=\"0.12345\",app_version=\"unknown\",app_date=\"unknown\",gps_version=\"unknown\","
           "gps_date=\"unknown\"} 1\n",
           "process_start_time_seconds 1700000000\n",
           "# TYPE vdoc_packets_total counter\nvdoc_packets_total 4000000000\n",
           "vdoc_adev_table_deviation{source=\"pps\",kind=\"adev\",tau_seconds=\"10\"} 1.25e-11\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}
