// What happens while the program runs (the device lost and back, receiver
// state and alarm changes, no data from the receiver): one line each on
// standard error with a UTC time stamp, so that journald keeps them for a
// service and a user sees them in the terminal. Any thread may write one.
#pragma once

namespace vdoc {

void event_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While the text screen owns the terminal that standard error also shows,
// a line would scribble over the screen: lines wait (the newest ones kept)
// and are written when the screen gives the terminal back.
void events_hold(bool hold);
// Back to the start: lines are written at once; the held ones go out first.
void reset_events();

}  // namespace vdoc
