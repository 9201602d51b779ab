// One call that puts every piece of the program's state back to its start
// value, as before main: the tests call it before each test, the fuzz target
// before each input. Threads are stopped, an open port is closed and an open
// log dropped first.
#pragma once

namespace vdoc {

void reset_program_state();

}  // namespace vdoc
