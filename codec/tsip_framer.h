// TSIP framing: a packet is DLE, an identifier, the payload with every 0x10
// doubled, and DLE ETX. The framer takes bytes as they come and hands back
// one whole packet at a time; the writer side frames a payload for the line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "state/tsip_frame.h"

namespace vdoc::tsip {

constexpr uint8_t DLE = 0x10;
constexpr uint8_t ETX = 0x03;

enum class FrameEvent : uint8_t {
  NONE,    // every byte given was taken; no packet is complete yet
  PACKET,  // a whole packet: id and payload
  BROKEN,  // a packet that cannot be whole (see reason); id and the payload so far
  NOISE,   // bytes outside any packet were passed over
};

struct FrameStep {
  size_t used;  // bytes taken, up to and including the one that completed the event
  FrameEvent event;
};

// Takes bytes until one packet is complete or broken off, or until the
// bytes are used up. The packet's payload stays valid until the next call.
FrameStep frame_bytes(Framer& f, const uint8_t* data, size_t n);

// The line has gone quiet: a packet begun and not ended is broken off
// (BROKEN, STOPPED), and what follows it is passed over up to the next
// packet start or end. NONE when no packet was begun.
FrameEvent frame_gap(Framer& f);

// A packet has begun and not ended.
bool frame_inside(const Framer& f);

inline std::span<const uint8_t> frame_payload(const Framer& f) { return {f.payload, f.length}; }

// Gives put the line bytes of a packet one by one: DLE, the identifier, the
// payload (0x10 doubled) and DLE ETX.
template <typename Put>
void frame_each(uint8_t id, std::span<const uint8_t> payload, Put&& put) {
  put(DLE);
  put(id);
  if (id == DLE) put(DLE);
  for (uint8_t b : payload) {
    put(b);
    if (b == DLE) put(DLE);
  }
  put(DLE);
  put(ETX);
}

// Appends the line bytes of a packet.
inline void frame_packet(uint8_t id, std::span<const uint8_t> payload, std::vector<uint8_t>& out) {
  frame_each(id, payload, [&](uint8_t b) { out.push_back(b); });
}

}  // namespace vdoc::tsip
