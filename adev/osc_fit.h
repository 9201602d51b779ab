// The free oscillator's drift and temperature coefficient, fitted to the
// locked loop's bins: what the oscillator would do on its own is the offset
// the receiver measures less the frequency the loop applies through the DAC.
#pragma once
#include <span>

#include "state/osc_watch.h"

namespace vdoc {

constexpr size_t OSC_FIT_MIN_BINS = 12;          // two hours of locked data
constexpr double OSC_FIT_MIN_TEMP_SPREAD = 0.05;  // degrees C: below, no temperature term

struct OscFit {
  OscEstimate aging;   // ppb per day
  OscEstimate tempco;  // ppb per degree C; not valid when the temperature hardly moved
};

// ppb per volt of a gain in Hz per volt at the 10 MHz output.
inline double ppb_per_volt(double gain_hz_per_volt) { return gain_hz_per_volt * 100.0; }

// The frequency of the free oscillator in a bin, ppb.
inline double free_frequency(const OscBin& b, double gain_ppb_per_volt) { return b.osc - gain_ppb_per_volt * b.dac; }

// Least squares of f = c + aging * t + tempco * temperature over the bins.
// The one-sigma uncertainties allow for residuals that are correlated from
// bin to bin, as a loop's are.
OscFit fit_oscillator(std::span<const OscBin> bins, double gain_ppb_per_volt);

}  // namespace vdoc
