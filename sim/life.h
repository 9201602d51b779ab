// The receiver's life from second to second: temperature, oscillator,
// disciplining loop, satellites, self-survey.
#pragma once
#include "sim/receiver.h"

namespace vdoc::sim {

constexpr double EFC_GAIN = 3.5;  // ppb per volt of the oscillator's tuning input

// Power-up or the end of a reset's silence: the receiver starts its life
// again ('w' warm, 'k' cold, 'f' factory, 0 power-up).
void life_restart(Receiver& r, uint8_t kind);

// One second. Returns false while the receiver is silent (restarting).
bool life_second(Receiver& r);

// Commands of the disciplining loop (0x8E-A3): 0 jam sync, 2/3 manual
// holdover in/out, 4/5 disciplining off/on. False for any other command.
bool life_discipline_command(Receiver& r, uint8_t command);

// A new self-survey of `fixes` fixes.
void life_start_survey(Receiver& r, uint32_t fixes);

// The cable delay changed by delta seconds: the PPS moves, the loop slews.
void life_cable_delay_changed(Receiver& r, double delta);

// The GPS solution is good enough to time the PPS.
bool gps_usable(const Receiver& r);

// Latitude, longitude (rad) and altitude (m) the receiver reports.
void reported_position(const Receiver& r, double pos[3]);

}  // namespace vdoc::sim
