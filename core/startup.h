// The program's entry and exit: options, queues, port and screen, the main
// loop, and the summary of the run.
#pragma once

namespace vdoc {

// Exit status of a batch run whose log lacks lines (write errors, a log
// that could not be opened).
constexpr int EXIT_LOG_INCOMPLETE = 2;

// Runs the whole program; returns the exit status.
int vdoc_main(int argc, char** argv);

// Everything before the main loop: options, queues, port, console and
// screen. Returns -1 when the run goes on, else the exit status.
int start_up(int argc, char** argv);

// Allocates the two history queues the first time and clears both.
// Returns false (after printing the error) when memory runs out.
bool init_queues();

void shutdown();

}  // namespace vdoc
