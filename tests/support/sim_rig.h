// Driving the receiver model directly: commands in as bytes, one second at
// a time, and what it sent read back as packets.
#pragma once
#include <vector>

#include "sim/receiver.h"
#include "support/tsip_packets.h"

namespace vdoc::test {

// 2024-01-01 00:00:00 UTC: GPS week 2295, time of week 86418 s.
constexpr int64_t SIM_START = 1704067200;

struct SimRig {
  sim::Receiver model;
  Bytes sent;  // everything the model has sent

  // A receiver with a short warm-up and survey unless settings say otherwise.
  explicit SimRig(const std::string& settings = "");

  // Sends a command packet and returns the packets it answered with.
  std::vector<Frame> ask(uint8_t id, const Bytes& body = {});
  // Sends raw bytes and returns the packets they brought.
  std::vector<Frame> send_bytes(const Bytes& bytes);

  // One second; the packets of that second.
  std::vector<Frame> second();
  // n seconds; the packets of the last one.
  std::vector<Frame> run(uint32_t n);
  // Runs until the supplemental report satisfies pred, at most `limit` s;
  // true when it did.
  template <typename Pred>
  bool run_until(Pred pred, uint32_t limit) {
    for (uint32_t i = 0; i < limit; ++i)
      for (const Frame& f : second())
        if (f.sub() == 0xAC && f.id == 0x8F && pred(f)) return true;
    return false;
  }
  // Runs until phase locked (discipline activity 0), at most `limit` s.
  bool run_until_locked(uint32_t limit = 3000);

 private:
  Bytes take();
};

// Fields of the supplemental timing report (offsets from the sub-code).
inline uint8_t ac_rcvr_mode(const Frame& f) { return f.body.at(1); }
inline uint8_t ac_disc_mode(const Frame& f) { return f.body.at(2); }
inline uint8_t ac_progress(const Frame& f) { return f.body.at(3); }
inline uint32_t ac_holdover(const Frame& f) { return be32(f.body, 4); }
inline uint16_t ac_critical(const Frame& f) { return be16(f.body, 8); }
inline uint16_t ac_minor(const Frame& f) { return be16(f.body, 10); }
inline uint8_t ac_gps_status(const Frame& f) { return f.body.at(12); }
inline uint8_t ac_activity(const Frame& f) { return f.body.at(13); }
inline float ac_pps(const Frame& f) { return be_single(f.body, 16); }
inline float ac_osc(const Frame& f) { return be_single(f.body, 20); }
inline float ac_dac(const Frame& f) { return be_single(f.body, 28); }
inline float ac_temp(const Frame& f) { return be_single(f.body, 32); }

// The first packet with this identifier (and sub-code, when not -1), or null.
const Frame* find(const std::vector<Frame>& frames, uint8_t id, int sub = -1);

}  // namespace vdoc::test
