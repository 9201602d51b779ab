/*
 * Feeds the ring's contiguous runs to the framer until a packet completes or breaks, or the ring
 * is empty. The framer keeps a partial packet between calls, so com_next_packet can return at once
 * and resume later. Each packet handed out overwrites the one before.
 */
#include "serial/packets.h"

#include <chrono>

#include "codec/tsip_framer.h"
#include "serial/com.h"
#include "state/counters.h"

namespace vdoc {

namespace {

// Bytes of a device paced by its consumer, or of one that has ended, come
// without a line's timing: silence there says nothing about a packet.
bool gap_applies() { return !serial_state.com_pulling && !serial_state.com_input_ended.load(); }

const ReceivedPacket* hand_out(bool broken) {
  ++counters.packet_count;
  if (broken) ++counters.bad_packet_count;
  const tsip::Framer& framer = serial_state.framer;
  ReceivedPacket& packet = serial_state.packet;
  packet.id = framer.id;
  packet.payload = tsip::frame_payload(framer);
  packet.broken = broken;
  packet.received_ns = com_byte_time_ns(framer.start_byte);
  return &packet;
}

}  // namespace

const ReceivedPacket* com_next_packet() {
  for (;;) {
    const uint8_t* data;
    const int run = com_q_run(&data);
    if (run == 0) {
      // Silence is judged only on an empty ring, so bytes already waiting are framed before the
      // packet can be given up.
      if (gap_applies() && tsip::frame_inside(serial_state.framer) && com_packet_gap_ms() == 0) {
        tsip::frame_gap(serial_state.framer);
        return hand_out(true);
      }
      return nullptr;
    }
    const tsip::FrameStep step = tsip::frame_bytes(serial_state.framer, data, static_cast<size_t>(run));
    // Only the bytes the framer used are taken; the rest of the run stays for the next packet.
    com_q_take(static_cast<int>(step.used));
    if (!serial_state.com_pulling) serial_state.last_byte_at = std::chrono::steady_clock::now();
    switch (step.event) {
      case tsip::FrameEvent::PACKET:
        return hand_out(false);
      case tsip::FrameEvent::BROKEN:
        return hand_out(true);
      case tsip::FrameEvent::NOISE:
        ++counters.bad_packet_count;
        break;
      case tsip::FrameEvent::NONE:
        break;
    }
  }
}

int com_packet_gap_ms() {
  if (!gap_applies() || !tsip::frame_inside(serial_state.framer)) return -1;
  const auto quiet =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - serial_state.last_byte_at);
  // After 400 ms of quiet, 600 remain; from 1000 ms on the result is 0, on which com_next_packet
  // breaks the packet off.
  return quiet.count() >= PACKET_GAP_MS ? 0 : static_cast<int>(PACKET_GAP_MS - quiet.count());
}

void reset_packets() {
  serial_state.framer = tsip::Framer{};
  serial_state.packet = ReceivedPacket{};
}

}  // namespace vdoc
