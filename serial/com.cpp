#include "serial/com.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "platform/device_factory.h"
#include "platform/events.h"
#include "platform/serial_device.h"
#include "serial/capture.h"
#include "serial/math_faults.h"
#include "serial/packets.h"
#include "state/options.h"
#include "state/receiver_link.h"

namespace vdoc {

namespace {

// The link's operating-system resources rather than program state: the open
// device (a platform object that owns the descriptor), the thread that reads
// it, and the lock and condition that end the thread's pauses at once on
// close. reset_com joins the thread and drops the device.
struct LinkResources {
  std::unique_ptr<SerialDevice> device;
  std::thread reader;
  std::mutex pause_mu;
  std::condition_variable pause_cv;
};
LinkResources os_link;

// A producer that found the ring full sleeps until this much room is free
// (or its whole block fits), so it wakes once per block, not once per byte.
constexpr int ROOM_TO_RESUME = COM_Q_SIZE / 4;

int64_t system_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A full stamp ring leaves the block unstamped: its bytes take the next
// block's time, a little late, never a wrong order.
void stamp_block(uint64_t end, int64_t ns) {
  const uint32_t in = serial_state.stamps_in.load(std::memory_order_relaxed);
  if (in - serial_state.stamps_out.load(std::memory_order_acquire) >= STAMP_SLOTS) return;
  serial_state.stamps[in % STAMP_SLOTS] = {end, ns};
  serial_state.stamps_in.store(in + 1, std::memory_order_release);
}

void tap_bytes(const uint8_t* data, size_t n) {
  if (serial_state.tap) serial_state.tap(data, n);
}


int free_slots(int in, int out) { return (out - in - 1 + COM_Q_SIZE) % COM_Q_SIZE; }

// Wakes a producer waiting for room; called by the consumer after each byte.
// The flag and out are both sequentially consistent, so either the producer
// sees the room or this side sees it waiting.
void release_producer(int16_t out) {
  if (!serial_state.producer_waiting.load() ||
      free_slots(serial_state.com_q_in.load(std::memory_order_relaxed), out) < ROOM_TO_RESUME)
    return;
  serial_state.producer_waiting.store(false);
  serial_state.room_signal.fetch_add(1);
  serial_state.room_signal.notify_one();
}

// Waits until want slots are free; false when deliveries are stopping.
bool wait_for_room(int in, int want) {
  for (;;) {
    const uint32_t signal = serial_state.room_signal.load();
    serial_state.producer_waiting.store(true);
    if (!serial_state.reading.load()) return false;
    if (free_slots(in, serial_state.com_q_out.load()) >= want) break;
    serial_state.room_signal.wait(signal);
  }
  serial_state.producer_waiting.store(false);
  return true;
}

void wake_consumer() {
  if (serial_state.consumer_sleeping.exchange(false)) console().wake();
}

// Waits up to the time given; false when deliveries are stopping.
bool pause_reader(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(os_link.pause_mu);
  return !os_link.pause_cv.wait_for(lock, time, [] { return !serial_state.reading.load(); });
}

// The device went away (unplugged, hang-up): try to get the same path back
// about once a second until it answers or deliveries stop.
void reconnect_line() {
  os_link.device->close();
  const std::string name = os_link.device->name();
  event_report(EVENT_DEVICE, EVENT_ERROR, "%s: serial device lost, reopening it about once a second", name.c_str());
  std::string error;
  while (pause_reader(std::chrono::seconds(1))) {
    if (os_link.device->open(error)) {
      counters.com_reconnects.fetch_add(1);
      event_report(EVENT_DEVICE, EVENT_INFO, "%s: serial device back", name.c_str());
      return;
    }
  }
}

// A receiver over the network: a server that accepts is not yet the
// receiver answering (a ser2net whose own port failed accepts, says so in
// text and hangs up). The link is "back" at the first clean report
// (com_receiver_answered); until then the attempts back off from 1 s,
// doubling, to 30 s.
constexpr int RETRY_FIRST_S = 1, RETRY_LAST_S = 30;

void set_link(ReceiverLink state) {
  receiver_link.store(state);
  console().wake();  // the program thread shows the new state
}

void reconnect_network() {
  os_link.device->close();
  const std::string name = os_link.device->name();
  if (receiver_link.load() == LINK_UP) {
    event_report(EVENT_DEVICE, EVENT_ERROR,
                 "%s: serial device lost, reconnecting after 1 s, then less often (up to %d s) while the receiver does not answer",
                 name.c_str(), RETRY_LAST_S);
    serial_state.outage_unsaid.store(true);
    serial_state.retry_s = RETRY_FIRST_S;
  }
  set_link(LINK_DOWN);
  std::string error, said;
  while (pause_reader(std::chrono::seconds(serial_state.retry_s))) {
    serial_state.retry_s = std::min(serial_state.retry_s * 2, RETRY_LAST_S);
    if (os_link.device->open(error)) {
      set_link(LINK_NO_DATA);
      return;
    }
    if (error != said) event_line("%s: %s", name.c_str(), error.c_str());
    said = error;
  }
}

void reconnect() {
  if (os_link.device->over_network())
    reconnect_network();
  else
    reconnect_line();
}

// A device paced by its consumer is read by the program thread itself, when
// it has used every byte: a simulator's answers then follow their requests
// as on a line, a run repeats exactly, and no thread hand-over is paid.
void pull_from_device() {
  uint8_t buf[COM_Q_SIZE - 1];  // as much as the empty ring holds
  const long n = os_link.device->read(buf, sizeof buf, 0);
  if (n > 0) {
    tap_bytes(buf, static_cast<size_t>(n));
    com_q_put_bytes(buf, static_cast<size_t>(n));  // the ring is empty: no wait
  } else if (n == SERIAL_END) {
    serial_state.com_input_ended.store(true);
  }
}

void reader_main() {
  uint8_t buf[512];
  uint32_t lost_seen = os_link.device->lost_bytes();
  while (serial_state.reading.load()) {
    // No time-out: a silent line costs no wake-ups; com_close interrupts.
    const long n = os_link.device->read(buf, sizeof buf, -1);
    if (n > 0) {
      tap_bytes(buf, static_cast<size_t>(n));
      if (!com_q_put_bytes(buf, static_cast<size_t>(n))) return;
    } else if (n == SERIAL_END) {
      serial_state.com_input_ended.store(true);
      // Unconditional: the consumer may have tested the flag just before and
      // be on its way to sleep; a wake before its wait ends that wait.
      console().wake();
      return;
    } else if (n == SERIAL_LOST) {
      reconnect();
    }
    // Only what the device reports as dropped is an error: a full ring makes
    // the reader wait, it never overwrites.
    const uint32_t lost = os_link.device->lost_bytes();
    if (lost != lost_seen) {
      counters.com_errors.fetch_add(lost - lost_seen);
      lost_seen = lost;
    }
  }
}

}  // namespace

bool com_q_empty() {
  return serial_state.com_q_in.load(std::memory_order_acquire) == serial_state.com_q_out.load(std::memory_order_acquire);
}

bool com_q_put_bytes(const uint8_t* data, size_t n) {
  const int64_t read_at = system_ns();
  while (n > 0) {
    const int16_t in = serial_state.com_q_in.load(std::memory_order_relaxed);
    // Nothing received is dropped: while the ring is full the producer waits
    // for the consumer to make room.
    if (free_slots(in, serial_state.com_q_out.load(std::memory_order_acquire)) == 0 &&
        !wait_for_room(in, n < static_cast<size_t>(ROOM_TO_RESUME) ? static_cast<int>(n) : ROOM_TO_RESUME))
      return false;
    // Fill the free run up to the array's end, then publish it at once.
    const int room = std::min(free_slots(in, serial_state.com_q_out.load(std::memory_order_acquire)), COM_Q_SIZE - in);
    const size_t k = std::min(n, static_cast<size_t>(room));
    std::memcpy(serial_state.com_q + in, data, k);
    data += k;
    n -= k;
    serial_state.bytes_put += k;
    stamp_block(serial_state.bytes_put, read_at);
    // Sequentially consistent, like the consumer's sleeping flag and its test
    // of the ring: either the consumer sees these bytes or this side sees it asleep.
    serial_state.com_q_in.store(static_cast<int16_t>((in + static_cast<int>(k)) % COM_Q_SIZE));
    wake_consumer();
  }
  return true;
}


void com_wait_for_activity(int max_ms) {
  if (serial_state.com_pulling) {
    if (com_q_empty() && !serial_state.com_input_ended.load()) pull_from_device();
    return;
  }
  int timeout_ms = serial_state.wait_check ? serial_state.wait_check() : -1;
  if (max_ms >= 0 && (timeout_ms < 0 || max_ms < timeout_ms)) timeout_ms = max_ms;
  serial_state.consumer_sleeping.store(true);
  // A wake that comes before the wait begins still ends it (the console
  // keeps it), and the reader wakes the console unconditionally when the
  // input ends, so the end is never slept through.
  if (serial_state.com_q_in.load() == serial_state.com_q_out.load() && !serial_state.break_flag.load() &&
      !console().key_waiting())
    console().wait(timeout_ms);
  serial_state.consumer_sleeping.store(false);
}

void com_q_take(int n) {
  const int out = serial_state.com_q_out.load(std::memory_order_relaxed) + n;
  const int16_t next = static_cast<int16_t>(out >= COM_Q_SIZE ? out - COM_Q_SIZE : out);
  if (serial_state.com_pulling) {
    // The program thread fills the ring itself: no producer to tell.
    serial_state.com_q_out.store(next, std::memory_order_relaxed);
  } else {
    serial_state.com_q_out.store(next);
    release_producer(next);
  }
}

int64_t com_byte_time_ns(uint64_t byte_number) {
  uint32_t out = serial_state.stamps_out.load(std::memory_order_relaxed);
  const uint32_t in = serial_state.stamps_in.load(std::memory_order_acquire);
  while (out != in && serial_state.stamps[out % STAMP_SLOTS].end <= byte_number) ++out;
  serial_state.stamps_out.store(out, std::memory_order_release);
  return out != in ? serial_state.stamps[out % STAMP_SLOTS].ns : system_ns();
}

bool com_live_receiver() { return os_link.device && os_link.device->is_live(); }

bool com_over_network() { return os_link.device && os_link.device->over_network(); }

std::string com_device_name() { return os_link.device ? os_link.device->name() : ""; }

void com_receiver_answered() {
  if (receiver_link.load(std::memory_order_relaxed) != LINK_NO_DATA) return;
  receiver_link.store(LINK_UP);
  if (!serial_state.outage_unsaid.exchange(false)) return;
  counters.com_reconnects.fetch_add(1);
  event_report(EVENT_DEVICE, EVENT_INFO, "%s: serial device back", com_device_name().c_str());
}

void com_send_bytes(const uint8_t* data, size_t n) {
  if (os_link.device) os_link.device->write(data, n);
}

void com_send_byte(uint8_t b) { com_send_bytes(&b, 1); }

void com_set_wait_check(WaitCheck check) { serial_state.wait_check = check; }

void com_set_tap(ByteTap t) { serial_state.tap = t; }

void com_attach(std::unique_ptr<SerialDevice> d) {
  os_link.device = std::move(d);
}

uint16_t com_find(std::string& error) {
  if (!os_link.device) {
    std::string path = options.device_path;
    if (path.empty()) {
      if (options.com_port < 1 || options.com_port > 4) {
        error = "COM port " + std::to_string(options.com_port) +
                " does not exist: use 1 to 4, or /y=PATH to name a serial device.";
        return 0;
      }
      path = "/dev/ttyS" + std::to_string(options.com_port - 1);
    }
    os_link.device = make_serial_device(path, options.batch, error);
    if (!os_link.device) return 0;
  }
  if (!os_link.device->open(error)) {
    error = os_link.device->name() + ": " + error;
    os_link.device.reset();
    return 0;
  }
  return 1;
}

void com_open() {
  if (!os_link.device) return;
  serial_state.com_q_in.store(0);
  serial_state.com_q_out.store(0);
  serial_state.com_input_ended.store(false);
  serial_state.bytes_put = 0;
  serial_state.stamps_in.store(0);
  serial_state.stamps_out.store(0);
  reset_packets();
  math_faults_reset();
  serial_state.reading.store(true);
  // Connected to a server: the receiver behind it has yet to answer.
  receiver_link.store(os_link.device->over_network() ? LINK_NO_DATA : LINK_UP);
  serial_state.com_pulling = os_link.device->paced_by_consumer();
  if (!serial_state.com_pulling) os_link.reader = std::thread(reader_main);
}

void com_close() {
  if (os_link.reader.joinable()) {
    {
      std::lock_guard<std::mutex> lock(os_link.pause_mu);
      serial_state.reading.store(false);
    }
    os_link.pause_cv.notify_all();
    os_link.device->interrupt();
    // Release a producer that waits for room in a full ring.
    serial_state.room_signal.fetch_add(1);
    serial_state.room_signal.notify_all();
    os_link.reader.join();
  }
  if (os_link.device) os_link.device->close();
  math_faults_count();  // the final tables are computed just before
}

void reset_com() {
  com_close();
  os_link.device.reset();
  capture_close();
  math_faults_reset();
}

}  // namespace vdoc
