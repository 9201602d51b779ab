/*
 * Keeps the running settings and takes their start values from Options.
 */
#include "state/run_switches.h"

namespace vdoc {

RunSwitches run_switches;

RunSwitches run_switches_from(const Options& given) {
  // Filled by position, so the order must follow RunSwitches' fields.
  return RunSwitches{given.pps_enable, given.osc_polarity, given.plot_interval, given.plot_debug, given.text_mode};
}

}  // namespace vdoc
