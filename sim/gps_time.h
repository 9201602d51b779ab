// GPS time and calendar dates for the receiver model.
#pragma once
#include <cstdint>

namespace vdoc::sim {

constexpr int64_t GPS_EPOCH_UNIX = 315964800;  // 1980-01-06 00:00:00 UTC
constexpr int64_t SECONDS_PER_WEEK = 604800;

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// Calendar date and time of a count of seconds since 1970-01-01 (no leap seconds).
CivilTime civil_from_unix(int64_t seconds);
int64_t days_from_civil(int year, int month, int day);

}  // namespace vdoc::sim
