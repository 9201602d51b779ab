// Dates from receivers whose firmware predates a GPS week-number rollover:
// they count weeks in a 1024-week cycle that has ended, so they report dates
// exactly 1024 weeks (7168 days) too early.
#pragma once
#include <chrono>
#include <cstdint>

namespace vdoc {

constexpr int ROLLOVER_WEEKS = 1024;

// How many 1024-week cycles to add to a reported date (and its week number).
// A live receiver is brought nearest to the host's clock (now), never back;
// any date is then moved on until it lies in 2008 or later. Dates before the
// GPS epoch (6 Jan 1980) are not GPS dates and are left alone.
int rollover_cycles(int year, unsigned month, unsigned day, uint32_t seconds_of_day, bool live,
                    std::chrono::system_clock::time_point now);

// Adds cycles of 1024 weeks to the date.
void add_rollover_cycles(int cycles, uint16_t& year, uint8_t& month, uint8_t& day);

}  // namespace vdoc
