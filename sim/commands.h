// The commands the simulated receiver obeys, and its refusal (0x13) of
// those it does not understand.
#pragma once
#include "sim/receiver.h"

namespace vdoc::sim {

// Obeys one command packet from the host and sends its answers.
void obey(Receiver& r, const Packet& command);

// Answers a packet it cannot parse with report 0x13.
void refuse(Receiver& r, const Packet& command);

// The settings a factory reset restores.
Config factory_config(const Settings& s);

}  // namespace vdoc::sim
