/*
 * Builds the two timing reports as framed bytes, takes streams apart and joins them again, runs
 * the main loop on them, and reads back what it left on the screen and in RIZED.LOG. The payload
 * functions lay out the fields, and primary and supplemental frame them. The log is read from the
 * current directory, which TempFolder changes for its lifetime, so the folder must still exist
 * when the log is read.
 */
#include "support/timing_reports.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "core/main_loop.h"
#include "display/video.h"
#include "platform/memory_device.h"
#include "reports/timing_check.h"
#include "serial/com.h"
#include "state/options.h"

namespace vdoc::test {

// For 302400, 302400 / 86400 = 3 gives day 17, and the remaining 43200 s give 12:00:00. Month,
// year and week keep their defaults, so tow should stay below 604800.
Primary primary_at_tow(uint32_t tow) {
  Primary p;
  p.tow = tow;
  p.day = static_cast<uint8_t>(14 + tow / 86400);
  p.hours = static_cast<uint8_t>(tow % 86400 / 3600);
  p.minutes = static_cast<uint8_t>(tow % 3600 / 60);
  p.seconds = static_cast<uint8_t>(tow % 60);
  return p;
}

// Works from the date and clock alone and ignores p.tow, so a test can change the clock first and
// then store the result there. The remainder by 604800, the seconds in a week, drops the whole
// weeks.
uint32_t tow_of(const Primary& p) {
  const ReportedTime t{0, p.utc_offset, p.flags, p.hours, p.minutes, p.seconds, p.day, p.month, p.year};
  return static_cast<uint32_t>(reported_gps_seconds(t) % 604800);
}

// 17 bytes with the 0xAB sub-code. The clock goes out seconds first, and the cast keeps the bits
// of a negative offset: -1 becomes 0xFFFF.
Payload primary_payload(const Primary& p) {
  Payload out;
  out.u8(0xAB).u32(p.tow).u16(p.week).u16(static_cast<uint16_t>(p.utc_offset)).u8(p.flags);
  out.u8(p.seconds).u8(p.minutes).u8(p.hours).u8(p.day).u8(p.month).u16(p.year);
  return out;
}

// 68 bytes with the 0xAC sub-code. The constant zeros fill places that Supplemental has no field
// for; dropping one would shift every field after it.
Payload supplemental_payload(const Supplemental& s) {
  Payload out;
  out.u8(0xAC).u8(s.rcvr_mode).u8(s.disc_mode).u8(s.survey_progress).u32(s.holdover_secs);
  out.u16(s.critical_alarms).u16(s.minor_alarms).u8(s.gps_status).u8(s.disc_activity).u8(0).u8(0);
  out.single(s.pps_offset).single(s.osc_offset).u32(0).single(s.dac_voltage).single(s.temperature);
  out.dbl(s.latitude).dbl(s.longitude).dbl(s.altitude).raw({0, 0, 0, 0, 0, 0, 0, 0});
  return out;
}

Bytes primary(const Primary& p) { return frame(0x8F, primary_payload(p)); }
Bytes supplemental(const Supplemental& s) { return frame(0x8F, supplemental_payload(s)); }
Bytes supplemental_with_fault(const Supplemental& s) { return frame(0x8F, supplemental_payload(s).u8(0)); }

// Takes 10 8F AB 10 10 10 03 as id 8F with payload AB 10. Unlike complete_packets, it keeps a
// packet that is cut short by the next start or by the end of the stream.
std::vector<Packet> split_packets(const Bytes& stream) {
  std::vector<Packet> packets;
  bool inside = false;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != 0x10 || i + 1 == stream.size()) {
      if (inside) packets.back().payload.push_back(stream[i]);
      continue;
    }
    const uint8_t next = stream[++i];
    if (next == 0x10 && inside) {
      packets.back().payload.push_back(0x10);
    } else if (next == 0x03) {
      inside = false;
    } else {
      packets.push_back(Packet{next, {}});
      inside = true;
    }
  }
  return packets;
}

// Framing escapes each payload afresh and gives every packet an end, even one that split_packets
// found unfinished.
Bytes join_packets(const std::vector<Packet>& packets) {
  Bytes out;
  for (const Packet& p : packets) {
    const Bytes f = frame(p.id, p.payload);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

namespace {
// Differs from MemoryDevice only in reporting itself as live.
class LiveMemoryDevice : public MemoryDevice {
 public:
  using MemoryDevice::MemoryDevice;
  bool is_live() const override { return true; }
};
}  // namespace

// The device has to be attached before com_find and com_open can work on it. options.batch is
// still set on return.
void run_main_loop_live(const Bytes& input) {
  options.batch = true;
  com_attach(std::make_unique<LiveMemoryDevice>(input));
  std::string error;
  com_find(error);
  com_open();
  main_loop();
  com_close();
}

std::string screen_text(int row, int col, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) s += static_cast<char>(cell_at(0, row, col + i).glyph);
  return s;
}

int screen_colour(int row, int col) { return cell_at(0, row, col).colour; }

TempFolder::TempFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/vdoc_test_XXXXXX";
  // mkdtemp writes the name it chose over the X characters, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
  // Leaves the folder before removing it, so the process is not left in a deleted directory.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string log_text() {
  const Bytes b = read_file("RIZED.LOG");
  return std::string(b.begin(), b.end());
}

std::vector<std::string> log_lines() {
  const std::string text = log_text();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (text.compare(start, end - start, run_start_line) != 0) lines.push_back(text.substr(start, end - start));
  // start is just past the last line feed: "a\nb\n" gives 4, its size, while "a\nb" gives 2 of 3
  // and fails. An empty log passes.
  EXPECT_EQ(start, text.size()) << "the log ends inside a line";
  return lines;
}

}  // namespace vdoc::test
