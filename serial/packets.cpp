#include "serial/packets.h"

#include <chrono>

#include "codec/tsip_framer.h"
#include "serial/com.h"
#include "state/counters.h"

namespace vdoc {

namespace {

tsip::Framer framer;
ReceivedPacket packet;
// When the program thread last took bytes while a packet was begun.
std::chrono::steady_clock::time_point last_byte_at;

// Bytes of a device paced by its consumer, or of one that has ended, come
// without a line's timing: silence there says nothing about a packet.
bool gap_applies() { return !com_pulling && !com_input_ended.load(); }

const ReceivedPacket* hand_out(bool broken) {
  ++packet_count;
  if (broken) ++bad_packet_count;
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
      if (gap_applies() && tsip::frame_inside(framer) && com_packet_gap_ms() == 0) {
        tsip::frame_gap(framer);
        return hand_out(true);
      }
      return nullptr;
    }
    const tsip::FrameStep step = tsip::frame_bytes(framer, data, static_cast<size_t>(run));
    com_q_take(static_cast<int>(step.used));
    if (!com_pulling) last_byte_at = std::chrono::steady_clock::now();
    switch (step.event) {
      case tsip::FrameEvent::PACKET:
        return hand_out(false);
      case tsip::FrameEvent::BROKEN:
        return hand_out(true);
      case tsip::FrameEvent::NOISE:
        ++bad_packet_count;
        break;
      case tsip::FrameEvent::NONE:
        break;
    }
  }
}

int com_packet_gap_ms() {
  if (!gap_applies() || !tsip::frame_inside(framer)) return -1;
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_byte_at);
  return quiet.count() >= PACKET_GAP_MS ? 0 : static_cast<int>(PACKET_GAP_MS - quiet.count());
}

void reset_packets() {
  framer.state = tsip::Framer::UNSYNCED;
  framer.length = 0;
  framer.bytes_seen = 0;
  framer.start_byte = 0;
  packet = ReceivedPacket{};
}

}  // namespace vdoc
