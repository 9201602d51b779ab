// The 24-hour history behind the page's charts: points gathered from the
// reports, kept for a day and no longer, served as columns; and the event
// stream's patches, which carry only what changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/status_builder_history.h"
#include "net/status_events.h"
#include "net/status_history_json.h"
#include "state/status_history.h"

using namespace vdoc;

namespace {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

void add_point(float pps, int sats, int64_t time) {
  for (int i = 0; i < HISTORY_POINT_REPORTS; ++i) add_history_report(pps, 0.5f, 0.25f, 30.0f, sats, time);
}

}  // namespace

TEST(StatusHistory, APointIsTheMeanOfItsReportsWithoutTheirNaNs) {
  for (int i = 0; i < HISTORY_POINT_REPORTS - 1; ++i) add_history_report(i < 4 ? NOT_A_NUMBER : 2.0f * i, 1, 0, 20, 7, 100 + i);
  EXPECT_EQ(latest_history(), nullptr);  // not a whole point yet
  add_history_report(NOT_A_NUMBER, NOT_A_NUMBER, 0, 22, -1, 200);
  const auto h = latest_history();
  ASSERT_TRUE(h);
  ASSERT_EQ(h->points.size(), 1u);
  const HistoryPoint& p = h->points[0];
  EXPECT_FLOAT_EQ(p.pps_offset, (8 + 10 + 12 + 14 + 16) / 5.0f);  // the reports 4 to 8
  EXPECT_FLOAT_EQ(p.osc_offset, 1.0f);
  EXPECT_FLOAT_EQ(p.temperature, 20.2f);
  EXPECT_EQ(p.sats_used, -1);  // as the last report had it
  EXPECT_EQ(p.time, 200);

  const nlohmann::json doc = nlohmann::json::parse(*history_json_text());
  EXPECT_EQ(doc["points"], 1);
  EXPECT_EQ(doc["point_s"], HISTORY_POINT_REPORTS);
  EXPECT_EQ(doc["time"], nlohmann::json::array({200}));
  EXPECT_DOUBLE_EQ(doc["pps_offset_ns"][0].get<double>(), 12.0);
  EXPECT_TRUE(doc["satellites_used"][0].is_null());

  // A point whose reports had no number at all: null, not 0.
  for (int i = 0; i < HISTORY_POINT_REPORTS; ++i) add_history_report(NOT_A_NUMBER, 1, 0, 20, 7, 300);
  EXPECT_TRUE(nlohmann::json::parse(*history_json_text())["pps_offset_ns"][1].is_null());
}

TEST(StatusHistory, ADayIsKeptOldestFirstAndTheOldestGoes) {
  for (int i = 0; i < HISTORY_POINTS + 5; ++i) add_point(static_cast<float>(i), 8, i);
  const auto h = latest_history();
  ASSERT_TRUE(h);
  ASSERT_EQ(h->points.size(), static_cast<size_t>(HISTORY_POINTS));
  EXPECT_EQ(h->points.front().time, 5);
  EXPECT_EQ(h->points.back().time, HISTORY_POINTS + 4);
  EXPECT_FLOAT_EQ(h->points.back().pps_offset, static_cast<float>(HISTORY_POINTS + 4));
  // The ring stays within its megabyte, and so does what is served of it.
  EXPECT_LE(sizeof(StatusHistory), 1u << 20);
  const std::shared_ptr<const std::string> text = history_json_text();
  EXPECT_LE(text->size(), 1u << 20);
  EXPECT_EQ(history_json_text(), text);  // made once per copy, however many ask
}

// The stream's patch between two documents.
TEST(StatusEvents, APatchHoldsOnlyWhatChanged) {
  using json = nlohmann::ordered_json;
  const json before = {{"time", "a"}, {"status", {{"pps", 1}, {"dac", 2}}}, {"satellites", nullptr}, {"n", 1}};
  const struct {
    json now, patch;
  } cases[] = {
      {before, json::object()},
      {{{"time", "b"}, {"status", {{"pps", 1}, {"dac", 2}}}, {"satellites", nullptr}, {"n", 1}}, {{"time", "b"}}},
      // Inside an object only the member that changed.
      {{{"time", "a"}, {"status", {{"pps", 3}, {"dac", 2}}}, {"satellites", nullptr}, {"n", 1}},
       {{"status", {{"pps", 3}}}}},
      // An object where there was null, and null where there was an object: whole.
      {{{"time", "a"}, {"status", nullptr}, {"satellites", {{"used", 4}}}, {"n", 1}},
       {{"status", nullptr}, {"satellites", {{"used", 4}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(changed_fields(before, c.now), c.patch) << c.now;
}
