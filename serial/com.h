// The serial link: the receive ring between the reader thread (the only
// producer) and the program thread (the only consumer), byte output, and the
// run-time fault counters.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "state/counters.h"

namespace vdoc {

class SerialDevice;

constexpr int COM_Q_SIZE = 4096;

extern uint8_t com_q[COM_Q_SIZE];
extern std::atomic<int16_t> com_q_in;   // next slot to fill; written by the producer only
extern std::atomic<int16_t> com_q_out;  // next slot to read; written by the consumer only
extern std::atomic<bool> break_flag;       // stop request (Ctrl-C, SIGTERM, window closed)

// The byte source has ended for good (end of a replayed capture or of a
// simulated batch run); set by the producer.
extern std::atomic<bool> com_input_ended;

// Chooses the byte source from the options: "sim", a regular file, a device
// path given with /y, or /dev/ttyS(com_port-1); a receiver on a raw TCP
// connection is made by the caller and attached. Returns 1 when the port is
// usable, 0 when there is none, and fills error with two lines of text
// naming the device and the reason when it fails.
uint16_t com_find(std::string& error);
// Starts deliveries into com_q from the device found (or attached).
void com_open();
// Stops deliveries and restores the line.
void com_close();
// Closes the port, drops the device, empties the ring and clears the flags.
void reset_com();

// Uses this device instead of the one com_find would choose (tests, tools).
void com_attach(std::unique_ptr<SerialDevice> device);

// Every byte received, in order and unchanged, as it is read from the device
// (the capture file and the relay clients); handed in at start-up.
using ByteTap = void (*)(const uint8_t* data, size_t n);
void com_set_tap(ByteTap tap);

// The program thread fills the ring itself, from a device paced by its
// consumer (batch runs): a byte taken tells no producer.
extern bool com_pulling;

// Consumer side. The received bytes that lie in one piece from the next one
// on; sets *data to the first. 0 when the ring is empty.
inline int com_q_run(const uint8_t** data) {
  const int out = com_q_out.load(std::memory_order_relaxed);
  const int in = com_q_in.load(std::memory_order_acquire);
  *data = com_q + out;
  return (in >= out ? in : COM_Q_SIZE) - out;
}
// Takes n bytes of the run com_q_run gave.
void com_q_take(int n);

// The system-clock time (ns since the epoch) at which the byte with this
// running number (counted from com_open) was read from the device. Asked
// in rising order; the times of bytes before it are forgotten.
int64_t com_byte_time_ns(uint64_t byte_number);

void com_send_byte(uint8_t b);
// Sends a whole command packet with one write; the bytes on the line are the
// same as with com_send_byte one at a time.
void com_send_bytes(const uint8_t* data, size_t n);

bool com_q_empty();

// The bytes come from a receiver on a line now (not a recording played back).
bool com_live_receiver();
// The receiver is reached over the network (a server such as ser2net).
bool com_over_network();
// The device's name for messages ("tcp:HOST:PORT", "/dev/ttyUSB0").
std::string com_device_name();
// Program thread, at each clean report: a network link that waited for the
// receiver is up again.
void com_receiver_answered();

// Producer side: stores bytes in order, waiting while the ring is full.
// Returns false when deliveries are stopping.
bool com_q_put_bytes(const uint8_t* data, size_t n);

// Blocks the program thread until a byte arrives, a key is waiting, a stop
// is asked for, the input ends, the wait check's time is up or max_ms have
// passed (-1: no limit of its own); presents the screen meanwhile.
void com_wait_for_activity(int max_ms = -1);

// Run by the program thread before each wait: does what is due now and
// returns the milliseconds until it wants to run again (-1: not before the
// next byte or key). Lets the layers above keep time on a silent line.
using WaitCheck = int (*)();
void com_set_wait_check(WaitCheck check);

}  // namespace vdoc
