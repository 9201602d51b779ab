// Whole packets reach the decoders whatever the line does: keys pressed at
// any byte of a report, a stream cut into pieces at every boundary, and a
// line that falls silent half-way through a packet.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/main_loop.h"
#include "core/program_state.h"
#include "platform/offscreen_console.h"
#include "platform/serial_device.h"
#include "serial/com.h"
#include "serial/packets.h"
#include "state/options.h"
#include "state/rcvr_status.h"
#include "state/satellites.h"
#include "support/harness.h"
#include "support/timing_reports.h"
#include "support/tsip_packets.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// A line whose bytes come in the pieces given, each when the program asks
// for more (a device paced by its consumer, as in a batch run).
class PiecesDevice : public SerialDevice {
 public:
  explicit PiecesDevice(std::vector<Bytes> pieces) : pieces_(std::move(pieces)) {}
  bool open(std::string&) override { return true; }
  long read(uint8_t* buf, size_t len, int) override {
    if (next_ == pieces_.size()) return SERIAL_END;
    const Bytes& p = pieces_[next_];
    EXPECT_LE(p.size(), len);
    std::copy(p.begin(), p.end(), buf);
    ++next_;
    return static_cast<long>(p.size());
  }
  bool write(const uint8_t* data, size_t n) override {
    written.insert(written.end(), data, data + n);
    return true;
  }
  void close() override {}
  bool is_live() const override { return false; }
  bool paced_by_consumer() const override { return true; }
  std::string name() const override { return "pieces"; }

  size_t pieces_given() const { return next_; }
  Bytes written;

 private:
  std::vector<Bytes> pieces_;
  size_t next_ = 0;
};

// Keys pressed once the line has given a number of pieces; Escape when the
// input has ended. Each key notes how many packets had been read by then.
class KeysAtPiece : public OffscreenConsole {
 public:
  KeysAtPiece(const PiecesDevice& line, size_t after_piece, std::vector<int> keys)
      : line_(line), after_(after_piece), keys_(keys.begin(), keys.end()) {}
  bool key_waiting() override { return due() || serial_state.com_input_ended.load(); }
  int read_key() override {
    if (!due()) return 27;
    packets_at_key.push_back(counters.packet_count);
    const int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::vector<uint32_t> packets_at_key;

 private:
  bool due() const { return !keys_.empty() && line_.pieces_given() > after_; }
  const PiecesDevice& line_;
  size_t after_;
  std::deque<int> keys_;
};

// A second of reports: the two timing reports and a satellite list.
Bytes one_second() {
  Supplemental s;
  s.pps_offset = 12.5f;
  s.dac_voltage = 0.125f;  // a DLE in its bytes
  Primary p;
  p.seconds = 16;  // the DLE again
  p.tow = tow_of(p);
  return concat({sync_end, primary(p), supplemental(s), frame(0x47, Payload().u8(1).u8(16).single(40.0f))});
}

struct Outcome {
  uint32_t packets, bad;
  uint8_t seconds;
  float pps_offset, dac_voltage, signal;
  size_t time_ref_commands;  // 0x8E-A2 GPS, from the keys
  bool operator==(const Outcome&) const = default;
};

Outcome run_pieces(std::vector<Bytes> pieces, size_t key_after_piece, std::vector<int> keys,
                   std::vector<uint32_t>* packets_at_keys = nullptr) {
  reset_program_state();
  auto device = std::make_unique<PiecesDevice>(std::move(pieces));
  PiecesDevice* line = device.get();
  KeysAtPiece console(*line, key_after_piece, std::move(keys));
  set_console(&console);
  prepare_program();
  options.batch = false;  // keys are read
  com_attach(std::move(device));
  std::string error;
  com_find(error);
  com_open();
  main_loop();
  com_close();
  set_console(nullptr);
  if (packets_at_keys) *packets_at_keys = console.packets_at_key;
  size_t commands = 0;
  for (const Frame& f : complete_packets(line->written))
    if (f.id == 0x8E && f.body == Bytes{0xA2, 0x00}) ++commands;
  return {counters.packet_count, counters.bad_packet_count, rcvr_status.seconds, rcvr_status.pps_offset,
          rcvr_status.dac_voltage, satellites.sat_info[16].signal, commands};
}

}  // namespace

TEST(PacketInterleaving, AKeyAtEveryByteActsBetweenPacketsAndLosesNoReport) {
  const Bytes stream = one_second();
  const Outcome clean = run_pieces({stream}, 0, {'g', 'g'});
  ASSERT_EQ(clean, (Outcome{3, 0, 16, 12.5f, 0.125f, 40.0f, 1}));
  for (size_t at = 1; at < stream.size(); ++at) {
    SCOPED_TRACE(at);
    // The line gives the bytes up to `at`, the key is pressed twice (a
    // confirmed command), then the rest comes.
    const Bytes first(stream.begin(), stream.begin() + static_cast<long>(at));
    const Bytes rest(stream.begin() + static_cast<long>(at), stream.end());
    std::vector<uint32_t> packets_at_keys;
    ASSERT_EQ(run_pieces({first, rest}, 0, {'g', 'g'}, &packets_at_keys), clean);
    // Both presses were taken while the rest of the line was still to come:
    // between the packets that the first piece holds whole.
    ASSERT_EQ(packets_at_keys.size(), 2u);
    for (uint32_t n : packets_at_keys) ASSERT_LE(n, complete_packets(first).size());
  }
}

TEST(PacketInterleaving, AStreamInPiecesOfAnySizeReadsAsWhole) {
  const Bytes stream = one_second();
  const Outcome whole = run_pieces({stream}, 0, {});
  for (size_t size = 1; size < stream.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<Bytes> pieces;
    for (size_t at = 0; at < stream.size(); at += size)
      pieces.emplace_back(stream.begin() + static_cast<long>(at),
                          stream.begin() + static_cast<long>(std::min(stream.size(), at + size)));
    ASSERT_EQ(run_pieces(pieces, 0, {}), whole);
  }
}

namespace {

// A line the test writes to while the program reads it on its reader thread.
class ScriptedLine : public SerialDevice {
 public:
  bool open(std::string&) override { return true; }
  long read(uint8_t* buf, size_t len, int timeout_ms) override {
    std::unique_lock<std::mutex> lock(mu_);
    const auto ready = [&] { return !pending_.empty() || interrupted_; };
    if (timeout_ms < 0)
      cv_.wait(lock, ready);
    else
      cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    interrupted_ = false;
    const size_t n = std::min(len, pending_.size());
    if (n == 0) return SERIAL_TIMEOUT;
    std::copy(pending_.begin(), pending_.begin() + static_cast<long>(n), buf);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
    return static_cast<long>(n);
  }
  void send(const Bytes& b) {
    std::lock_guard<std::mutex> lock(mu_);
    pending_.insert(pending_.end(), b.begin(), b.end());
    cv_.notify_all();
  }
  bool write(const uint8_t* data, size_t n) override {
    std::lock_guard<std::mutex> lock(mu_);
    written_.insert(written_.end(), data, data + n);
    return true;
  }
  Bytes written() {
    std::lock_guard<std::mutex> lock(mu_);
    return written_;
  }
  void interrupt() override {
    std::lock_guard<std::mutex> lock(mu_);
    interrupted_ = true;
    cv_.notify_all();
  }
  void close() override {}
  bool is_live() const override { return true; }
  std::string name() const override { return "scripted line"; }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  Bytes pending_, written_;
  bool interrupted_ = false;
};

// The user of a line that stops half-way through a report: presses a
// confirmed command key while the packet is pending, and once the packet
// has been given up, lets the rest of it and a whole report come.
class SilenceScript : public OffscreenConsole {
 public:
  SilenceScript(ScriptedLine& line, Bytes after_gap) : line_(line), after_gap_(std::move(after_gap)) {}
  bool key_waiting() override {
    step();
    return !keys_.empty() || done_;
  }
  int read_key() override {
    if (keys_.empty()) return 27;
    bad_at_keys.push_back(counters.bad_packet_count);
    const int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void wait(int timeout_ms) override {
    ++waits;
    step();
    if (!done_) OffscreenConsole::wait(timeout_ms);
  }
  std::vector<uint32_t> bad_at_keys;
  int waits = 0;
  int64_t sent_ns = 0;  // system clock when the bytes after the gap were sent

  static int64_t system_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

 private:
  void step() {
    if (started_ == std::chrono::steady_clock::time_point{}) started_ = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(30)) done_ = true;  // a hang fails below
    if (!pressed_ && com_packet_gap_ms() > 0) {
      keys_ = {'g', 'g'};
      pressed_ = true;
    }
    if (pressed_ && !resumed_ && counters.bad_packet_count == 1) {
      sent_ns = system_ns();
      line_.send(after_gap_);
      resumed_ = true;
    }
    if (resumed_ && rcvr_status.pps_offset == 3.25f) done_ = true;
  }
  ScriptedLine& line_;
  Bytes after_gap_;
  std::deque<int> keys_;
  bool pressed_ = false, resumed_ = false, done_ = false;
  std::chrono::steady_clock::time_point started_{};
};

}  // namespace

TEST(PacketInterleaving, APacketThatStopsHalfWayIsCountedBadWhileKeysAreAnswered) {
  const Bytes report = supplemental(Supplemental{});
  const size_t half = report.size() / 2;
  Supplemental next;
  next.pps_offset = 3.25f;
  auto device = std::make_unique<ScriptedLine>();
  ScriptedLine* line = device.get();
  SilenceScript user(*line, concat({Bytes(report.begin() + static_cast<long>(half), report.end()), supplemental(next)}));
  set_console(&user);
  prepare_program();
  options.batch = false;
  com_attach(std::move(device));
  std::string error;
  com_find(error);
  com_open();
  line->send(concat({sync_end, Bytes(report.begin(), report.begin() + static_cast<long>(half))}));
  main_loop();
  com_close();
  set_console(nullptr);

  // The keys came while the packet was pending, and acted.
  EXPECT_EQ(user.bad_at_keys, (std::vector<uint32_t>{0, 0}));
  size_t commands = 0;
  for (const Frame& f : complete_packets(line->written()))
    if (f.id == 0x8E && f.body == Bytes{0xA2, 0x00}) ++commands;
  EXPECT_EQ(commands, 1u);
  // The stopped packet is one bad packet; its late rest costs nothing more,
  // and the report after it is read.
  EXPECT_EQ(counters.bad_packet_count, 1u);
  EXPECT_EQ(counters.packet_count, 2u);
  EXPECT_FLOAT_EQ(rcvr_status.pps_offset, 3.25f);
  // The report keeps the time its first byte was read.
  EXPECT_GE(current_packet().received_ns, user.sent_ns);
  EXPECT_LE(current_packet().received_ns, SilenceScript::system_ns());
  // The program slept through the silence instead of spinning.
  EXPECT_LT(user.waits, 100);
}

TEST(ArithmeticFaults, CountTheSameWhetherPanelsArePaintedAtOnceOrWhenLookedAt) {
  // Reports whose values raise faults when decoded, shown and plotted: not
  // numbers and far out of any range.
  Bytes stream = sync_end;
  for (int i = 0; i < 40; ++i) {
    Supplemental s;
    s.pps_offset = i % 3 ? NAN : 1e38f;
    s.osc_offset = i % 2 ? -INFINITY : 3.0f;
    s.latitude = i % 2 ? NAN : 1e300;
    s.altitude = -1e300;
    const Primary p = primary_at_tow(302400 + i);
    stream = concat({stream, primary(p), supplemental(s)});
  }
  // Painted at once: a run with keys, as on a screen someone watches.
  run_pieces({stream}, 0, {});
  const uint32_t painted_at_once = counters.math_errors.load();
  // Painted when looked at: a batch run, whose screen is painted at the end.
  reset_program_state();
  prepare_program();
  run_main_loop(stream);
  EXPECT_GT(counters.math_errors.load(), 0u);
  EXPECT_EQ(counters.math_errors.load(), painted_at_once);
}
