/*
 * Works out how many 1024-week cycles a reported date lags and moves it on by them, in whole days,
 * so month and year boundaries need no special handling.
 */
#include "reports/week_rollover.h"

#include <cmath>

namespace vdoc {

namespace {

using namespace std::chrono;

constexpr days CYCLE{7 * ROLLOVER_WEEKS};
constexpr sys_days GPS_EPOCH{year{1980} / January / 6};
constexpr year FIRST_PLAUSIBLE_YEAR{2008};

sys_days to_days(int y, unsigned m, unsigned d) {
  // A day past the month's end counts on into the next month.
  return sys_days{year{y} / month{m} / 1} + days{d - 1};
}

}  // namespace

int rollover_cycles(int y, unsigned m, unsigned d, uint32_t seconds_of_day, bool live,
                    system_clock::time_point now) {
  const sys_days date = to_days(y, m, d);
  if (date < GPS_EPOCH) return 0;
  int cycles = 0;
  if (live) {
    const sys_seconds reported = date + seconds{seconds_of_day};
    const double behind = duration<double>(now - reported) / duration<double>(CYCLE);
    // Rounds to the nearest cycle: 0.6 behind gives 1, while 0.4 behind or a date ahead of now
    // gives 0.
    if (behind > 0.5) cycles = static_cast<int>(std::lround(behind));
  }
  while (year_month_day{date + cycles * CYCLE}.year() < FIRST_PLAUSIBLE_YEAR) ++cycles;
  return cycles;
}

void add_rollover_cycles(int cycles, uint16_t& y, uint8_t& m, uint8_t& d) {
  // An unmoved date keeps its fields as given; only a move normalises a day past the month's end.
  if (cycles == 0) return;
  const year_month_day moved{to_days(y, m, d) + cycles * CYCLE};
  y = static_cast<uint16_t>(static_cast<int>(moved.year()));
  m = static_cast<uint8_t>(static_cast<unsigned>(moved.month()));
  d = static_cast<uint8_t>(static_cast<unsigned>(moved.day()));
}

}  // namespace vdoc
