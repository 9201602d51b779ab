// Learning the oscillator while the receiver runs: once a second, the locked
// loop's readings go into bins, the fit is renewed as each bin closes (a
// "#!" line when an estimate moves by more than its uncertainty), and a
// holdover is predicted second by second and compared with what the
// receiver measured once it ends.
#pragma once

namespace vdoc {

// Once per accepted supplemental timing report, after its status lines.
void osc_watch_report();

// The exit summary's last line, when there was enough locked data.
void print_osc_summary();

}  // namespace vdoc
