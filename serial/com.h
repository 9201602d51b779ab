// The serial link: the receive ring between the reader thread (the only
// producer) and the program thread (the only consumer), byte output, and the
// run-time fault counters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "state/counters.h"
#include "state/serial_state.h"

namespace vdoc {

class SerialDevice;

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
// Closes the port and drops the device (before the receive state is assigned
// fresh).
void reset_com();

// Uses this device instead of the one com_find would choose (tests, tools).
void com_attach(std::unique_ptr<SerialDevice> device);

// The tap (ByteTap) takes every byte received; handed in at start-up.
void com_set_tap(ByteTap tap);

// Consumer side. The received bytes that lie in one piece from the next one
// on; sets *data to the first. 0 when the ring is empty.
inline int com_q_run(const uint8_t** data) {
  const int out = serial_state.com_q_out.load(std::memory_order_relaxed);
  const int in = serial_state.com_q_in.load(std::memory_order_acquire);
  *data = serial_state.com_q + out;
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

// The wait check (WaitCheck) runs before each wait of the program thread.
void com_set_wait_check(WaitCheck check);

}  // namespace vdoc
