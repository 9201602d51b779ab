// The TSIP framer's state as plain data: where it is in the byte stream and
// the payload of the packet being read. The functions over it are in
// codec/tsip_framer.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vdoc::tsip {

// Longer than any report or command (payload bytes after the identifier);
// a "packet" without an end by then is noise.
constexpr size_t MAX_PAYLOAD = 1024;

// Why a packet was broken off or bytes were passed over.
enum class BadReason : uint8_t {
  CUT_SHORT,  // a new packet start came before the end
  TOO_LONG,   // no end within MAX_PAYLOAD bytes
  STOPPED,    // the line went quiet half-way (frame_gap)
  OUTSIDE,    // bytes between packets that start none
  COUNT,
};

struct Framer {
  enum State : uint8_t {
    UNSYNCED,      // the stream's first bytes: anything before a start or an end is passed over unnoticed
    UNSYNCED_DLE,
    IDLE,          // between packets
    IDLE_DLE,
    BODY,          // inside a packet
    BODY_DLE,
    SKIP,          // passing over the rest of something that is no packet
    SKIP_DLE,
    RESTART,       // a start cut the last packet short: the new one begins at the next call
  };
  State state = UNSYNCED;
  uint8_t id = 0;       // of the packet being read, or just handed back
  uint8_t next_id = 0;  // RESTART: the identifier of the packet that cut the last one short
  BadReason reason = BadReason::COUNT;  // of the last BROKEN or NOISE
  size_t length = 0;                    // payload bytes so far
  uint64_t bytes_seen = 0;              // bytes taken since the start of the stream
  uint64_t start_byte = 0;              // which of them was the DLE that began the packet
  uint8_t payload[MAX_PAYLOAD];
};

}  // namespace vdoc::tsip
