// What vdoc learns about the oscillator while it runs: averages of the
// locked loop's DAC voltage, offset and temperature in bins of ten minutes,
// the estimates fitted to them, and the prediction of a holdover's time error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vdoc {

constexpr uint32_t OSC_BIN_SECONDS = 600;
constexpr size_t OSC_BINS_KEPT = 4320;  // 30 days of bins

struct OscBin {
  double t = 0;      // GPS time of the bin's middle, s
  double dac = 0;    // mean DAC voltage, V
  double osc = 0;    // mean oscillator offset, ppb
  double temp = 0;   // mean temperature, degrees C
  double temp_rate = 0;  // degrees C per hour within the bin
};

// An estimate with its one-sigma uncertainty and the span of data behind it.
struct OscEstimate {
  bool valid = false;
  double value = 0;
  double sigma = 0;
  double span_s = 0;  // s of locked data it rests on

  bool operator==(const OscEstimate&) const = default;
};

struct OscWatch {
  uint32_t locked_secs = 0;  // s the loop has been locked without a break

  // The bin being filled: sums over locked seconds.
  uint32_t bin_n = 0;
  double bin_t = 0, bin_dac = 0, bin_dac2 = 0, bin_osc = 0, bin_temp = 0;
  double bin_start = 0;               // GPS time of its first second, s
  double bin_dt2 = 0, bin_dt_temp = 0;  // sums of (t - start) squared and times the temperature
  std::vector<OscBin> bins;  // closed bins, oldest first

  OscEstimate applied;  // ppb the loop applies through the DAC (gain times voltage)
  OscEstimate aging;    // ppb per day, the free oscillator's drift
  OscEstimate tempco;   // ppb per degree C
  bool aging_logged = false, tempco_logged = false;
  double logged_aging = 0, logged_tempco = 0;  // values of the last "#!" lines

  // Averages while locked: the offset over the loop time constant, the PPS
  // over a few seconds with its spread, the temperature.
  bool means_started = false;
  double mean_osc = 0;   // ppb
  double mean_pps = 0;   // ns
  double pps_var = 0;    // ns squared
  double last_temp = 0;  // degrees C

  // The oscillator offset's Allan variance over blocks of the loop time
  // constant while locked: the stability a holdover starts from.
  uint32_t block_n = 0;
  double block_sum = 0;     // ppb
  double last_block = 0;    // ppb, mean of the last whole block
  uint32_t blocks = 0;      // whole blocks seen
  double block_avar = 0;    // ppb squared, a running mean over the last blocks
  double blocks_mean = 0;   // ppb, running mean of the block means
  double block_var = 0;     // ppb squared, their running variance: how far the loop's frequency strays

  // Holdover: the state when it began, what has happened since, the prediction.
  bool in_holdover = false;
  double hold_x0 = 0;         // ns, PPS offset when it began
  double hold_f0 = 0;         // ppb, frequency offset when it began
  double hold_f0_sigma = 0;   // ppb
  double hold_sigma_y = 0;    // ppb, pre-holdover stability over the loop time constant
  double hold_temp0 = 0;      // degrees C when it began
  double hold_temp_integral = 0;  // degree-seconds of temperature change since
  double hold_temp_now = 0;   // degrees C, the latest reading
  OscEstimate hold_aging, hold_tempco;  // as they stood when it began
  uint32_t hold_secs = 0;     // s, as the receiver counts them
  bool predicting = false;    // a prediction is in hand
  double predicted_ns = 0, predicted_sigma_ns = 0;
  double budget_left_s = 0;   // s until the budget is spent; negative: beyond 30 days
  double measured_ns = 0;     // the PPS offset the receiver reports meanwhile
};

extern OscWatch osc_watch;

}  // namespace vdoc
