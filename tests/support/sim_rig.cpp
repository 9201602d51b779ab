/*
 * Steps a receiver model by commands or seconds and returns the packets of each step. Each step
 * ends in take, which empties the model's output, so packets are not returned twice, while sent
 * keeps the whole byte history.
 */
#include "support/sim_rig.h"

#include <gtest/gtest.h>

namespace vdoc::test {

SimRig::SimRig(const std::string& settings) {
  sim::Settings s;
  // Set before the settings text is applied, so that the text can override them.
  s.warmup = 20;
  s.survey_length = 30;
  std::string error;
  if (!sim::apply_settings(s, settings, ':', error)) ADD_FAILURE_AT(__FILE__, __LINE__);
  sim::receiver_init(model, s, SIM_START);
}

Bytes SimRig::take() {
  Bytes out(model.out.begin(), model.out.end());
  sent.insert(sent.end(), out.begin(), out.end());
  model.out.clear();
  return out;
}

std::vector<Frame> SimRig::send_bytes(const Bytes& bytes) {
  sim::receiver_receive(model, bytes.data(), bytes.size());
  return complete_packets(take());
}

std::vector<Frame> SimRig::ask(uint8_t id, const Bytes& body) { return send_bytes(frame(id, body)); }

std::vector<Frame> SimRig::second() {
  sim::receiver_tick(model);
  return complete_packets(take());
}

std::vector<Frame> SimRig::run(uint32_t n) {
  std::vector<Frame> last;
  for (uint32_t i = 0; i < n; ++i) last = second();
  return last;
}

bool SimRig::run_until_locked(uint32_t limit) {
  return run_until([](const Frame& f) { return ac_activity(f) == 0; }, limit);
}

// The result points into frames, so the vector must outlive it; do not pass a temporary and keep
// the pointer.
const Frame* find(const std::vector<Frame>& frames, uint8_t id, int sub) {
  for (const Frame& f : frames)
    if (f.id == id && (sub < 0 || f.sub() == sub)) return &f;
  return nullptr;
}

}  // namespace vdoc::test
