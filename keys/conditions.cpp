// The settings that the prompt and help texts read.
#include "keys/choice_text.h"
#include "keys/keys.h"
#include "log/log.h"
#include "screen/graph.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"

namespace vdoc {

// Each answer is read afresh from the shared state when asked, with nothing stored here, so a text
// picked by ChoiceText follows the setting as it is at that moment.
bool disciplining_on() { return rcvr_status.disc_enabled; }
bool holdover_on() { return keys_state.manual_holdover; }
// Only bit 1 decides: 3 gives true, 1 gives false.
bool pps_referenced_to_utc() { return (rcvr_status.timing_mode & 0x02) != 0; }
bool pps_on() { return run_switches.pps_enable; }
bool zero_ref_floating() { return graph.float_zero_ref; }
bool osc_on_rising_edge() { return rcvr_status.osc_edge == 0; }
bool plot_interval_is_1s() { return run_switches.plot_interval == 1.0f; }
bool log_is_open() { return log_wanted(); }

}  // namespace vdoc
