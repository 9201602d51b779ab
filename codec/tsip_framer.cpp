/*
 * Splits a byte stream into packets with a state machine kept wholly in the Framer, so a packet
 * may be spread over several calls. A call ends at its first event or when the bytes run out, and
 * the caller goes on after the used count. After an oversized packet or a gap, bytes are passed
 * over silently until a DLE shows a packet start or end.
 */
#include "codec/tsip_framer.h"

#include <cstring>

namespace vdoc::tsip {

namespace {

void begin_packet(Framer& f, uint8_t id, uint64_t dle_byte) {
  f.state = Framer::BODY;
  f.id = id;
  f.length = 0;
  f.start_byte = dle_byte;
}

// bytes_seen moves only here, so inside the loop a byte's stream position is bytes_seen + i.
FrameStep step(Framer& f, size_t used, FrameEvent event, BadReason reason = BadReason::COUNT) {
  f.bytes_seen += used;
  if (event == FrameEvent::BROKEN || event == FrameEvent::NOISE) f.reason = reason;
  return {used, event};
}

}  // namespace

bool frame_inside(const Framer& f) { return f.state == Framer::BODY || f.state == Framer::BODY_DLE; }

FrameStep frame_bytes(Framer& f, const uint8_t* data, size_t n) {
  // Begun only now, so that the caller could still read the packet cut short. The DLE and
  // identifier are already counted: with bytes_seen at 12, the DLE was byte 10.
  if (f.state == Framer::RESTART) begin_packet(f, f.next_id, f.bytes_seen - 2);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = data[i];
    switch (f.state) {
      case Framer::BODY: {
        // Only a DLE ends a run of payload: the bytes before it go at once.
        const void* dle = std::memchr(data + i, DLE, n - i);
        const size_t stop = dle ? static_cast<size_t>(static_cast<const uint8_t*>(dle) - data) : n;
        const size_t room = MAX_PAYLOAD - f.length;
        // The first byte that does not fit is used up too: with room for 2 and a run of 5 from i =
        // 0, used is 3.
        if (stop - i > room) {
          std::memcpy(f.payload + f.length, data + i, room);
          f.length = MAX_PAYLOAD;
          f.state = Framer::SKIP;
          return step(f, i + room + 1, FrameEvent::BROKEN, BadReason::TOO_LONG);
        }
        std::memcpy(f.payload + f.length, data + i, stop - i);
        f.length += stop - i;
        i = stop;
        if (i < n) f.state = Framer::BODY_DLE;
        break;
      }
      case Framer::BODY_DLE:
        if (b == ETX) {
          f.state = Framer::IDLE;
          return step(f, i + 1, FrameEvent::PACKET);
        }
        if (b != DLE) {
          f.state = Framer::RESTART;
          f.next_id = b;
          return step(f, i + 1, FrameEvent::BROKEN, BadReason::CUT_SHORT);
        }
        // A doubled DLE needs room for one byte; a full payload followed by DLE ETX is still
        // whole.
        if (f.length == MAX_PAYLOAD) {
          f.state = Framer::SKIP;
          return step(f, i + 1, FrameEvent::BROKEN, BadReason::TOO_LONG);
        }
        f.payload[f.length++] = DLE;
        f.state = Framer::BODY;
        break;
      case Framer::IDLE:
        if (b == DLE) {
          f.state = Framer::IDLE_DLE;
          break;
        }
        // SKIP makes a run of stray bytes one NOISE event, not one per byte.
        f.state = Framer::SKIP;
        return step(f, i + 1, FrameEvent::NOISE, BadReason::OUTSIDE);
      case Framer::IDLE_DLE:
        if (b == ETX || b == DLE) {
          // An end with no packet, or an escaped byte outside one.
          f.state = b == ETX ? Framer::IDLE : Framer::SKIP;
          return step(f, i + 1, FrameEvent::NOISE, BadReason::OUTSIDE);
        }
        // Also right when the DLE ended the previous call: i is 0 then.
        begin_packet(f, b, f.bytes_seen + i - 1);
        break;
      case Framer::UNSYNCED:
      case Framer::SKIP:
        if (b == DLE) f.state = f.state == Framer::UNSYNCED ? Framer::UNSYNCED_DLE : Framer::SKIP_DLE;
        break;
      case Framer::UNSYNCED_DLE:
      case Framer::SKIP_DLE:
        // A start or an end is the first sure footing; a doubled DLE is a
        // payload byte of whatever is being passed over.
        if (b == ETX)
          f.state = Framer::IDLE;
        else if (b == DLE)
          f.state = f.state == Framer::UNSYNCED_DLE ? Framer::UNSYNCED : Framer::SKIP;
        else
          begin_packet(f, b, f.bytes_seen + i - 1);
        break;
      case Framer::RESTART:
        break;  // begun above
    }
  }
  return step(f, n, FrameEvent::NONE);
}

FrameEvent frame_gap(Framer& f) {
  if (!frame_inside(f)) return FrameEvent::NONE;
  f.state = Framer::SKIP;
  f.reason = BadReason::STOPPED;
  return FrameEvent::BROKEN;
}

}  // namespace vdoc::tsip
