// Arithmetic faults counted in math_errors instead of ending the program.
#pragma once

namespace vdoc {

// Forgets faults raised before deliveries start.
void math_faults_reset();
// Adds one to math_errors when a floating-point division by zero, overflow
// or invalid operation (0/0, the root of a negative number, a value too
// large for an integer conversion) has happened since the last call, and
// clears the record. The processor keeps these as sticky flags, so several
// faults between two calls count once.
void math_faults_count();

}  // namespace vdoc
