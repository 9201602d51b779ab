// The receive path's state: the ring between the serial reader thread (its
// only producer) and the program thread (its only consumer), the times the
// bytes were read, the framer that makes packets of them, and the link's
// flags. Owned by serial/; its functions are there.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "state/fresh.h"
#include "state/received_packet.h"
#include "state/tsip_frame.h"

namespace vdoc {

constexpr int COM_Q_SIZE = 4096;

// When the bytes were read: one stamp per block put in the ring, written by
// the producer before it publishes the block, read by the consumer.
struct BlockStamp {
  uint64_t end;  // running number of the byte after the block
  int64_t ns;    // system clock when the block was read, ns since the epoch
};
constexpr uint32_t STAMP_SLOTS = 256;

// Run by the program thread before each wait: does what is due now and
// returns the milliseconds until it wants to run again (-1: not before the
// next byte or key). Lets the layers above keep time on a silent line.
using WaitCheck = int (*)();
// Every byte received, in order and unchanged, as it is read from the device
// (the capture file and the relay clients); handed in at start-up.
using ByteTap = void (*)(const uint8_t* data, size_t n);

struct SerialState {
  uint8_t com_q[COM_Q_SIZE] = {};
  FreshAtomic<int16_t> com_q_in{0};   // next slot to fill; written by the producer only
  FreshAtomic<int16_t> com_q_out{0};  // next slot to read; written by the consumer only
  // Stop request (Ctrl-C, SIGTERM, window closed); set from signal handlers,
  // so lock-free.
  FreshAtomic<bool> break_flag{false};
  // The byte source has ended for good (end of a replayed capture or of a
  // simulated batch run); set by the producer.
  FreshAtomic<bool> com_input_ended{false};
  // The program thread fills the ring itself, from a device paced by its
  // consumer (batch runs): a byte taken tells no producer.
  bool com_pulling = false;

  FreshAtomic<bool> reading{false};            // deliveries run; cleared to stop the reader
  FreshAtomic<bool> consumer_sleeping{false};  // the program thread waits for bytes or keys
  FreshAtomic<bool> producer_waiting{false};   // the reader waits for room in a full ring
  FreshAtomic<uint32_t> room_signal{0};        // bumped by the consumer to wake the producer

  BlockStamp stamps[STAMP_SLOTS] = {};
  FreshAtomic<uint32_t> stamps_in{0}, stamps_out{0};
  uint64_t bytes_put = 0;  // producer's running count of bytes put in the ring

  // A network link's reconnection: the pause before the next attempt, s
  // (reader thread only; the first is 1 s), and whether the outage is yet to
  // be called over.
  int retry_s = 1;
  FreshAtomic<bool> outage_unsaid{false};

  WaitCheck wait_check = nullptr;
  ByteTap tap = nullptr;

  // Packets out of the ring: the framer, the packet last handed out (valid
  // until the next one) and when the program thread last took bytes while a
  // packet was begun.
  tsip::Framer framer;
  ReceivedPacket packet;
  std::chrono::steady_clock::time_point last_byte_at{};

  std::FILE* capture_file = nullptr;  // the /w capture, written by the reader thread
};

extern SerialState serial_state;

}  // namespace vdoc
