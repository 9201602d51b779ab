// Faults on request: what a bad line or a confused receiver does to the
// reports of one second.
#pragma once
#include <vector>

#include "sim/receiver.h"

namespace vdoc::sim {

// True when a fault of this kind is in effect at run second t.
bool fault_now(const Receiver& r, FaultKind kind, uint64_t t);

// Frames the second's reports into bytes, spoiling them as the faults in
// effect at run second t ask.
void spoil_and_frame(Receiver& r, uint64_t t, std::vector<Packet>& reports, std::vector<uint8_t>& bytes);

}  // namespace vdoc::sim
