// Settings that keys and the program change while running. They start as
// the command line set them (Options, which stays as given) and change here.
#pragma once
#include <cstdint>

#include "state/options.h"

namespace vdoc {

struct RunSwitches {
  bool pps_enable = true;      // the PPS output is on (keys p, + and -)
  uint8_t osc_polarity = 0;    // oscillator edge last sent: 0 rising, 1 falling (key ^)
  float plot_interval = 1.0f;  // s per plot entry, never below 1 (key i)
  bool plot_debug = false;     // the next report fills the plot at once, then this goes off
  uint16_t text_mode = 0;      // 0 graphics, 2 text mode (asked for, or the console is a terminal)
};

extern RunSwitches run_switches;

// The switches as the command line set them.
RunSwitches run_switches_from(const Options& given);

}  // namespace vdoc
