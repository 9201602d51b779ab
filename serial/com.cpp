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
#include "serial/math_faults.h"
#include "serial/packets.h"
#include "state/options.h"
#include "state/receiver_link.h"

namespace vdoc {

uint8_t com_q[COM_Q_SIZE];
std::atomic<int16_t> com_q_in{0};
std::atomic<int16_t> com_q_out{0};
std::atomic<bool> break_flag{false};
bool com_pulling = false;
std::atomic<bool> com_input_ended{false};

namespace {

std::unique_ptr<SerialDevice> device;
std::thread reader;
std::atomic<bool> reading{false};
std::atomic<bool> consumer_sleeping{false};
// Ends the reader's pause between reconnection attempts at once on close.
std::mutex pause_mu;
std::condition_variable pause_cv;

// A producer that found the ring full sleeps until this much room is free
// (or its whole block fits), so it wakes once per block, not once per byte.
constexpr int ROOM_TO_RESUME = COM_Q_SIZE / 4;
std::atomic<bool> producer_waiting{false};
std::atomic<uint32_t> room_signal{0};  // bumped by the consumer to wake the producer
WaitCheck wait_check = nullptr;
ByteTap tap = nullptr;

// When the bytes were read: one stamp per block put in the ring, written by
// the producer before it publishes the block, read by the consumer.
struct BlockStamp {
  uint64_t end;  // running number of the byte after the block
  int64_t ns;    // system clock when the block was read
};
constexpr uint32_t STAMP_SLOTS = 256;
BlockStamp stamps[STAMP_SLOTS];
std::atomic<uint32_t> stamps_in{0}, stamps_out{0};
uint64_t bytes_put = 0;  // producer's running count of bytes put in the ring

int64_t system_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A full stamp ring leaves the block unstamped: its bytes take the next
// block's time, a little late, never a wrong order.
void stamp_block(uint64_t end, int64_t ns) {
  const uint32_t in = stamps_in.load(std::memory_order_relaxed);
  if (in - stamps_out.load(std::memory_order_acquire) >= STAMP_SLOTS) return;
  stamps[in % STAMP_SLOTS] = {end, ns};
  stamps_in.store(in + 1, std::memory_order_release);
}

void tap_bytes(const uint8_t* data, size_t n) {
  if (tap) tap(data, n);
}


int free_slots(int in, int out) { return (out - in - 1 + COM_Q_SIZE) % COM_Q_SIZE; }

// Wakes a producer waiting for room; called by the consumer after each byte.
// The flag and out are both sequentially consistent, so either the producer
// sees the room or this side sees it waiting.
void release_producer(int16_t out) {
  if (!producer_waiting.load() || free_slots(com_q_in.load(std::memory_order_relaxed), out) < ROOM_TO_RESUME) return;
  producer_waiting.store(false);
  room_signal.fetch_add(1);
  room_signal.notify_one();
}

// Waits until want slots are free; false when deliveries are stopping.
bool wait_for_room(int in, int want) {
  for (;;) {
    const uint32_t signal = room_signal.load();
    producer_waiting.store(true);
    if (!reading.load()) return false;
    if (free_slots(in, com_q_out.load()) >= want) break;
    room_signal.wait(signal);
  }
  producer_waiting.store(false);
  return true;
}

void wake_consumer() {
  if (consumer_sleeping.exchange(false)) console().wake();
}

// Waits up to the time given; false when deliveries are stopping.
bool pause_reader(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(pause_mu);
  return !pause_cv.wait_for(lock, time, [] { return !reading.load(); });
}

// The device went away (unplugged, hang-up): try to get the same path back
// about once a second until it answers or deliveries stop.
void reconnect_line() {
  device->close();
  const std::string name = device->name();
  event_report(EVENT_DEVICE, EVENT_ERROR, "%s: serial device lost, reopening it about once a second", name.c_str());
  std::string error;
  while (pause_reader(std::chrono::seconds(1))) {
    if (device->open(error)) {
      com_reconnects.fetch_add(1);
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
int retry_s = RETRY_FIRST_S;           // reader thread only
std::atomic<bool> outage_unsaid{false};  // lost since the receiver last answered: "back" is due

void set_link(ReceiverLink state) {
  receiver_link.store(state);
  console().wake();  // the program thread shows the new state
}

void reconnect_network() {
  device->close();
  const std::string name = device->name();
  if (receiver_link.load() == LINK_UP) {
    event_report(EVENT_DEVICE, EVENT_ERROR,
                 "%s: serial device lost, reconnecting after 1 s, then less often (up to %d s) while the receiver does not answer",
                 name.c_str(), RETRY_LAST_S);
    outage_unsaid.store(true);
    retry_s = RETRY_FIRST_S;
  }
  set_link(LINK_DOWN);
  std::string error, said;
  while (pause_reader(std::chrono::seconds(retry_s))) {
    retry_s = std::min(retry_s * 2, RETRY_LAST_S);
    if (device->open(error)) {
      set_link(LINK_NO_DATA);
      return;
    }
    if (error != said) event_line("%s: %s", name.c_str(), error.c_str());
    said = error;
  }
}

void reconnect() {
  if (device->over_network())
    reconnect_network();
  else
    reconnect_line();
}

// A device paced by its consumer is read by the program thread itself, when
// it has used every byte: a simulator's answers then follow their requests
// as on a line, a run repeats exactly, and no thread hand-over is paid.
void pull_from_device() {
  uint8_t buf[COM_Q_SIZE - 1];  // as much as the empty ring holds
  const long n = device->read(buf, sizeof buf, 0);
  if (n > 0) {
    tap_bytes(buf, static_cast<size_t>(n));
    com_q_put_bytes(buf, static_cast<size_t>(n));  // the ring is empty: no wait
  } else if (n == SERIAL_END) {
    com_input_ended.store(true);
  }
}

void reader_main() {
  uint8_t buf[512];
  uint32_t lost_seen = device->lost_bytes();
  while (reading.load()) {
    // No time-out: a silent line costs no wake-ups; com_close interrupts.
    const long n = device->read(buf, sizeof buf, -1);
    if (n > 0) {
      tap_bytes(buf, static_cast<size_t>(n));
      if (!com_q_put_bytes(buf, static_cast<size_t>(n))) return;
    } else if (n == SERIAL_END) {
      com_input_ended.store(true);
      // Unconditional: the consumer may have tested the flag just before and
      // be on its way to sleep; a wake before its wait ends that wait.
      console().wake();
      return;
    } else if (n == SERIAL_LOST) {
      reconnect();
    }
    // Only what the device reports as dropped is an error: a full ring makes
    // the reader wait, it never overwrites.
    const uint32_t lost = device->lost_bytes();
    if (lost != lost_seen) {
      com_errors.fetch_add(lost - lost_seen);
      lost_seen = lost;
    }
  }
}

}  // namespace

bool com_q_empty() { return com_q_in.load(std::memory_order_acquire) == com_q_out.load(std::memory_order_acquire); }

bool com_q_put_bytes(const uint8_t* data, size_t n) {
  const int64_t read_at = system_ns();
  while (n > 0) {
    const int16_t in = com_q_in.load(std::memory_order_relaxed);
    // Nothing received is dropped: while the ring is full the producer waits
    // for the consumer to make room.
    if (free_slots(in, com_q_out.load(std::memory_order_acquire)) == 0 &&
        !wait_for_room(in, n < static_cast<size_t>(ROOM_TO_RESUME) ? static_cast<int>(n) : ROOM_TO_RESUME))
      return false;
    // Fill the free run up to the array's end, then publish it at once.
    const int room = std::min(free_slots(in, com_q_out.load(std::memory_order_acquire)), COM_Q_SIZE - in);
    const size_t k = std::min(n, static_cast<size_t>(room));
    std::memcpy(com_q + in, data, k);
    data += k;
    n -= k;
    bytes_put += k;
    stamp_block(bytes_put, read_at);
    // Sequentially consistent, like the consumer's sleeping flag and its test
    // of the ring: either the consumer sees these bytes or this side sees it asleep.
    com_q_in.store(static_cast<int16_t>((in + static_cast<int>(k)) % COM_Q_SIZE));
    wake_consumer();
  }
  return true;
}


void com_wait_for_activity(int max_ms) {
  if (com_pulling) {
    if (com_q_empty() && !com_input_ended.load()) pull_from_device();
    return;
  }
  int timeout_ms = wait_check ? wait_check() : -1;
  if (max_ms >= 0 && (timeout_ms < 0 || max_ms < timeout_ms)) timeout_ms = max_ms;
  consumer_sleeping.store(true);
  // A wake that comes before the wait begins still ends it (the console
  // keeps it), and the reader wakes the console unconditionally when the
  // input ends, so the end is never slept through.
  if (com_q_in.load() == com_q_out.load() && !break_flag.load() && !console().key_waiting())
    console().wait(timeout_ms);
  consumer_sleeping.store(false);
}

void com_q_take(int n) {
  const int out = com_q_out.load(std::memory_order_relaxed) + n;
  const int16_t next = static_cast<int16_t>(out >= COM_Q_SIZE ? out - COM_Q_SIZE : out);
  if (com_pulling) {
    // The program thread fills the ring itself: no producer to tell.
    com_q_out.store(next, std::memory_order_relaxed);
  } else {
    com_q_out.store(next);
    release_producer(next);
  }
}

int64_t com_byte_time_ns(uint64_t byte_number) {
  uint32_t out = stamps_out.load(std::memory_order_relaxed);
  const uint32_t in = stamps_in.load(std::memory_order_acquire);
  while (out != in && stamps[out % STAMP_SLOTS].end <= byte_number) ++out;
  stamps_out.store(out, std::memory_order_release);
  return out != in ? stamps[out % STAMP_SLOTS].ns : system_ns();
}

bool com_live_receiver() { return device && device->is_live(); }

bool com_over_network() { return device && device->over_network(); }

std::string com_device_name() { return device ? device->name() : ""; }

void com_receiver_answered() {
  if (receiver_link.load(std::memory_order_relaxed) != LINK_NO_DATA) return;
  receiver_link.store(LINK_UP);
  if (!outage_unsaid.exchange(false)) return;
  com_reconnects.fetch_add(1);
  event_report(EVENT_DEVICE, EVENT_INFO, "%s: serial device back", com_device_name().c_str());
}

void com_send_bytes(const uint8_t* data, size_t n) {
  if (device) device->write(data, n);
}

void com_send_byte(uint8_t b) { com_send_bytes(&b, 1); }

void com_set_wait_check(WaitCheck check) { wait_check = check; }

void com_set_tap(ByteTap t) { tap = t; }

void com_attach(std::unique_ptr<SerialDevice> d) {
  device = std::move(d);
}

uint16_t com_find(std::string& error) {
  if (!device) {
    std::string path = options.device_path;
    if (path.empty()) {
      if (options.com_port < 1 || options.com_port > 4) {
        error = "COM port " + std::to_string(options.com_port) +
                " does not exist: use 1 to 4, or /y=PATH to name a serial device.";
        return 0;
      }
      path = "/dev/ttyS" + std::to_string(options.com_port - 1);
    }
    device = make_serial_device(path, options.batch, error);
    if (!device) return 0;
  }
  if (!device->open(error)) {
    error = device->name() + ": " + error;
    device.reset();
    return 0;
  }
  return 1;
}

void com_open() {
  if (!device) return;
  com_q_in.store(0);
  com_q_out.store(0);
  com_input_ended.store(false);
  bytes_put = 0;
  stamps_in.store(0);
  stamps_out.store(0);
  reset_packets();
  math_faults_reset();
  reading.store(true);
  // Connected to a server: the receiver behind it has yet to answer.
  receiver_link.store(device->over_network() ? LINK_NO_DATA : LINK_UP);
  com_pulling = device->paced_by_consumer();
  if (!com_pulling) reader = std::thread(reader_main);
}

void com_close() {
  if (reader.joinable()) {
    {
      std::lock_guard<std::mutex> lock(pause_mu);
      reading.store(false);
    }
    pause_cv.notify_all();
    device->interrupt();
    // Release a producer that waits for room in a full ring.
    room_signal.fetch_add(1);
    room_signal.notify_all();
    reader.join();
  }
  if (device) device->close();
  math_faults_count();  // the final tables are computed just before
}

void reset_com() {
  com_close();
  device.reset();
  com_pulling = false;
  wait_check = nullptr;
  tap = nullptr;
  bytes_put = 0;
  stamps_in = 0;
  stamps_out = 0;
  reset_packets();
  com_q_in = 0;
  com_q_out = 0;
  std::memset(com_q, 0, sizeof com_q);
  break_flag = false;
  com_input_ended = false;
  consumer_sleeping = false;
  producer_waiting = false;
  reading = false;
  math_faults_reset();
  retry_s = RETRY_FIRST_S;
  outage_unsaid = false;
}

}  // namespace vdoc
