// Builds the status snapshot from the program's state, on the program
// thread, and publishes it when it differs from the last one; renders the
// screen picture when a reader asks for one.
#pragma once

namespace vdoc {

// Fills the label tables from the panels' texts and asks for snapshots;
// publishes the first one.
void start_status_snapshots();

// After every packet: notes its time and, while snapshots are wanted,
// publishes a new one if the packet changed what a snapshot holds.
void status_after_packet();

// Before the program thread waits for input: publishes the counts too
// when they changed.
void status_when_idle();

// After each accepted supplemental timing report: notes that one was, adds
// it to the snapshot's history and writes the pictures due at this second.
void status_after_supplemental();

// The signal-level report, noting that the satellites have been listed.
void decode_signal_levels_and_note();

// Renders and hands over the screen picture when a reader waits for one.
void serve_screen_picture();

// Forgets what the builder has seen (a fresh program state).
void reset_status_builder();

}  // namespace vdoc
