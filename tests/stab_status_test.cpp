// The live stability statistics as the status server gives them: in the
// snapshot the program thread builds, in /status.json, and in /metrics as
// vdoc_deviation{kind,source,tau_seconds} with the bounds beside it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "adev/stab_live_run.h"
#include "core/status_builder.h"
#include "net/status_json.h"
#include "net/status_metrics.h"
#include "state/rcvr_status.h"
#include "state/status_snapshot.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Builds a snapshot by hand, without the live statistics, so the expected text below depends on
// these numbers alone. The oscillator's tables are left at their defaults, which lets the tests
// check an empty source as well.
StatusSnapshot with_stability() {
  StatusSnapshot s;
  s.have_status = true;
  SnapshotStability& st = s.pps_stability;
  st.started = true;
  st.readings = 100;
  st.kinds = 2;
  std::snprintf(st.table[0].kind, sizeof st.table[0].kind, "tdev");
  st.table[0].rows = 2;
  // A row reads tau, terms, deviation, whether it has bounds, alpha, lower bound, upper bound. The
  // next row has no bounds, so its last three zeros are fillers that must not reach a reader as
  // values.
  st.table[0].row[0] = {1, 98, 2.5e-10, true, 2, 2.25e-10, 2.75e-10};
  st.table[0].row[1] = {64, 3, 3e-11, false, 0, 0, 0};
  std::snprintf(st.table[1].kind, sizeof st.table[1].kind, "mtie");
  st.table[1].rows = 1;
  st.table[1].row[0] = {1, 99, 4e-9, false, 0, 0, 0};
  return s;
}

TEST(StabStatus, MetricsCarryEachKindSourceAndTauWithTheBoundsAsSeries) {
  const StatusSnapshot s = with_stability();
  const std::string text = status_metrics_text(&s, status_labels(), {});
  // promtool judges the exposition format as a whole. The searches below then check names, labels
  // and values.
  const RunResult check = run_program({"promtool", "check", "metrics"}, {.input = text});
  EXPECT_EQ(check.status, 0) << check.output << text;
  // The newline ending each entry pins the whole value. The two bound entries also contain their
  // TYPE line, so tdev at tau 1 has to be the first sample under it.
  for (const char* line : {
           "vdoc_deviation{kind=\"tdev\",source=\"pps\",tau_seconds=\"1\"} 2.5e-10\n",
           "vdoc_deviation{kind=\"tdev\",source=\"pps\",tau_seconds=\"64\"} 3e-11\n",
           "vdoc_deviation{kind=\"mtie\",source=\"pps\",tau_seconds=\"1\"} 4e-09\n",
           "# TYPE vdoc_deviation_lower gauge\nvdoc_deviation_lower{kind=\"tdev\",source=\"pps\",tau_seconds=\"1\"} 2.25e-10\n",
           "# TYPE vdoc_deviation_upper gauge\nvdoc_deviation_upper{kind=\"tdev\",source=\"pps\",tau_seconds=\"1\"} 2.75e-10\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // A row without bounds gives no bound series at all, rather than one with the value 0.
  EXPECT_EQ(text.find("vdoc_deviation_lower{kind=\"tdev\",source=\"pps\",tau_seconds=\"64\"}"), std::string::npos);
}

TEST(StabStatus, JsonHasTheTablesWithNullWhereNoBoundsAreKnown) {
  const StatusSnapshot s = with_stability();
  const nlohmann::json doc = nlohmann::json::parse(status_json_text(&s, 0, 0));
  const nlohmann::json& pps = doc["stability"]["pps"];
  EXPECT_EQ(pps["readings"], 100);
  ASSERT_EQ(pps["tables"].size(), 2u);
  EXPECT_EQ(pps["tables"][0]["kind"], "tdev");
  EXPECT_EQ(pps["tables"][0]["rows"][0]["alpha"], 2);
  EXPECT_DOUBLE_EQ(pps["tables"][0]["rows"][0]["max"].get<double>(), 2.75e-10);
  // The stored alpha is 0 here, which is also a real noise type (white FM), so only null can say
  // that none is known.
  EXPECT_TRUE(pps["tables"][0]["rows"][1]["alpha"].is_null());
  EXPECT_TRUE(pps["tables"][1]["rows"][0]["min"].is_null());
  EXPECT_TRUE(doc["stability"]["osc"]["tables"].empty());
}

// The program thread's snapshot holds the live tables of both sources.
TEST(StabStatus, TheSnapshotHoldsTheLiveTables) {
  rcvr_status.year = 2027;
  // The times of week are consecutive, so no gap parts the 100 readings. The remainders give
  // scattered but repeatable offsets: tow 1000 gives 11 for PPS and 0.007 for the oscillator.
  for (uint32_t tow = 1000; tow < 1100; ++tow) {
    rcvr_status.tow = tow;
    rcvr_status.pps_offset = static_cast<float>((tow * 7919) % 13);
    rcvr_status.osc_offset = 0.001f * static_cast<float>((tow * 104729) % 17);
    live_stability_sample();
  }
  start_status_snapshots();
  // The readings go in before this call, so that the snapshot it leaves for latest_status() covers
  // all 100.
  status_after_packet();
  const std::shared_ptr<const StatusSnapshot> s = latest_status();
  ASSERT_TRUE(s);
  for (const SnapshotStability* st : {&s->pps_stability, &s->osc_stability}) {
    EXPECT_EQ(st->readings, 100);
    ASSERT_EQ(st->kinds, 9);
    EXPECT_STREQ(st->table[0].kind, "adev");
    EXPECT_STREQ(st->table[6].kind, "totdev");
    EXPECT_STREQ(st->table[8].kind, "tierms");
    EXPECT_EQ(st->table[6].row[0].terms, 98);  // TOTDEV from the history: N - 2 terms
    EXPECT_TRUE(st->table[6].row[0].bounded);
    const std::vector<StabPoint>& oadev = live_stability_table(st == &s->pps_stability ? 0 : 1, StabKind::oadev);
    ASSERT_EQ(st->table[1].rows, oadev.size());
    // Equality is exact because no reading comes between the snapshot and this table, so both
    // describe the same 100.
    EXPECT_EQ(st->table[1].row[0].deviation, oadev[0].sigma);
    EXPECT_EQ(st->table[1].row[0].terms, 98);
    EXPECT_TRUE(st->table[1].row[0].bounded);
  }
}

}  // namespace
