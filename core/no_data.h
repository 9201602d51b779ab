// "No data from the receiver": shown on the screen, and told to the status
// readers and standard error, while no clean report has come for 5 s (a
// silent or wrong port, a loose cable, a line at another speed).
#pragma once
#include "state/no_data_watch.h"

namespace vdoc {

constexpr int NO_DATA_MS = 5000;

// The program starts listening: the time runs from now.
void no_data_start();
// A clean report came.
void no_data_report_seen();
// Before the program thread waits: sets no_data_watch.no_receiver_data
// when the time is up and returns the milliseconds left until then (-1
// while it is set).
int no_data_check();

}  // namespace vdoc
