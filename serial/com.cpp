#include "serial/com.h"

#include <chrono>
#include <thread>

#include "core/options.h"
#include "platform/console.h"
#include "platform/device_factory.h"
#include "platform/serial_device.h"

namespace vdoc {

uint8_t com_q[COM_Q_SIZE];
std::atomic<int16_t> com_q_in{0};
std::atomic<int16_t> com_q_out{0};
std::atomic<uint32_t> com_errors{0};
std::atomic<uint32_t> math_errors{0};
std::atomic<bool> break_flag{false};
uint16_t com_base = 0;
std::atomic<uint32_t> com_reconnects{0};
bool com_starved = false;
std::atomic<bool> com_input_ended{false};

namespace {

std::unique_ptr<SerialDevice> device;
std::thread reader;
std::atomic<bool> reading{false};
std::atomic<bool> consumer_sleeping{false};
bool end_noticed = false;  // the program thread has returned once since the input ended

int16_t next_slot(int16_t i) { return static_cast<int16_t>(i + 1 == COM_Q_SIZE ? 0 : i + 1); }

void wake_consumer() {
  if (consumer_sleeping.exchange(false)) console().wake();
}

// Waits until the program thread has taken every byte and sleeps for more.
// The bytes put so far have reset consumer_sleeping (wake_consumer), so a
// set flag with an empty ring means the program has seen them all and has
// sent whatever they made it send.
void wait_for_hungry_consumer() {
  while (reading.load()) {
    if (consumer_sleeping.load()) {
      if (com_q_empty()) return;
      std::this_thread::yield();  // it is about to find the bytes
    } else {
      consumer_sleeping.wait(false);
    }
  }
}

void reader_main() {
  uint8_t buf[512];
  uint32_t lost_seen = 0;
  const bool lockstep = device->paced_by_consumer();
  while (reading.load()) {
    if (lockstep) wait_for_hungry_consumer();
    const long n = device->read(buf, sizeof buf, 200);
    if (n > 0) {
      for (long i = 0; i < n; ++i)
        if (!com_q_put(buf[i])) return;
    } else if (n == SERIAL_END) {
      com_input_ended.store(true);
      wake_consumer();
      return;
    } else if (n == SERIAL_LOST) {
      // The device went away: try to get it back about once a second.
      device->close();
      std::string error;
      while (reading.load()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (reading.load() && device->open(error)) {
          com_reconnects.fetch_add(1);
          break;
        }
      }
    }
    const uint32_t lost = device->lost_bytes();
    if (lost != lost_seen) {
      com_errors.fetch_add(lost - lost_seen);
      lost_seen = lost;
    }
  }
}

}  // namespace

bool com_q_empty() { return com_q_in.load(std::memory_order_acquire) == com_q_out.load(std::memory_order_acquire); }

bool com_q_put(uint8_t b) {
  const int16_t in = com_q_in.load(std::memory_order_relaxed);
  const int16_t next = next_slot(in);
  // Nothing received is dropped: while the ring is full the producer waits
  // for the consumer to take a byte.
  for (int16_t out = com_q_out.load(std::memory_order_acquire); next == out;
       out = com_q_out.load(std::memory_order_acquire)) {
    if (!reading.load()) return false;
    com_q_out.wait(out);
  }
  com_q[in] = b;
  com_q_in.store(next, std::memory_order_release);
  wake_consumer();
  return true;
}

void com_wait_for_activity() {
  consumer_sleeping.store(true);
  consumer_sleeping.notify_all();
  // The end of the input is looked at after the flag is set: the reader
  // sets com_input_ended before it looks for a sleeper to wake, so one of
  // the two sees the other and the end is never slept through. Once the
  // caller has been back to see it, waiting goes on as before (for keys).
  if (com_input_ended.load() && !end_noticed) {
    end_noticed = true;
  } else if (com_q_empty() && !break_flag.load() && !console().key_waiting()) {
    console().wait(-1);
  }
  consumer_sleeping.store(false);
}

uint8_t com_get_byte() {
  for (;;) {
    const int16_t out = com_q_out.load(std::memory_order_relaxed);
    if (com_q_in.load(std::memory_order_acquire) != out) {
      const uint8_t b = com_q[out];
      com_q_out.store(next_slot(out), std::memory_order_release);
      com_q_out.notify_one();
      com_starved = false;
      return b;
    }
    // With nothing received, a waiting key (or a stop, or the end of the
    // input) makes the read give 0 at once, so the program stays responsive.
    const bool ended = com_input_ended.load();
    if (console().key_waiting() || break_flag.load() || (ended && com_q_empty())) {
      com_starved = true;
      return 0;
    }
    com_wait_for_activity();
  }
}

bool com_live_receiver() { return device && device->is_live(); }

void com_send_bytes(const uint8_t* data, size_t n) {
  if (device) device->write(data, n);
}

void com_send_byte(uint8_t b) { com_send_bytes(&b, 1); }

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
        return com_base = 0;
      }
      path = "/dev/ttyS" + std::to_string(options.com_port - 1);
    }
    device = make_serial_device(path, options.batch, error);
    if (!device) return com_base = 0;
  }
  if (!device->open(error)) {
    error = device->name() + ": " + error;
    device.reset();
    return com_base = 0;
  }
  return com_base = 1;
}

void com_open() {
  if (!device) return;
  com_q_in.store(0);
  com_q_out.store(0);
  com_input_ended.store(false);
  end_noticed = false;
  reading.store(true);
  reader = std::thread(reader_main);
}

void com_close() {
  if (reader.joinable()) {
    reading.store(false);
    // Release a producer that waits for room in a full ring, or for the
    // program to ask for more.
    com_q_out.store(com_q_in.load());
    com_q_out.notify_all();
    consumer_sleeping.store(true);
    consumer_sleeping.notify_all();
    reader.join();
  }
  if (device) device->close();
}

}  // namespace vdoc
