// The receiver's two timing reports as byte streams, a temporary folder for
// the log, and reading back the screen and the log.
#pragma once
#include <string>
#include <vector>

#include "display/colour.h"
#include "support/tsip_bytes.h"

namespace vdoc::test {

// What the start-up synchronisation eats before the first packet.
inline const Bytes sync_end{0x10, 0x03};

// 0x8F-AB fields; the defaults are a plausible report in GPS time: noon of
// Wednesday 17 June 2015, whose time of week is 302400 s. A test that sets
// the clock sets the time of week to match (tow_of).
struct Primary {
  uint32_t tow = 302400;
  uint16_t week = 1849;
  int16_t utc_offset = 16;
  uint8_t flags = 0;
  uint8_t seconds = 0, minutes = 0, hours = 12, day = 17, month = 6;
  uint16_t year = 2015;
};

// 0x8F-AC fields; the defaults are a locked receiver.
struct Supplemental {
  uint8_t rcvr_mode = 7, disc_mode = 0, survey_progress = 100;
  uint32_t holdover_secs = 0;
  uint16_t critical_alarms = 0, minor_alarms = 0;
  uint8_t gps_status = 0, disc_activity = 0;
  float pps_offset = 7.5f, osc_offset = 0.02f, dac_voltage = 0.889f, temperature = 42.75f;
  double latitude = -0.6594769622328258, longitude = 2.532915264420158, altitude = 157.54852713737637;
};

// A report in GPS time of the default week (from Sunday 14 June 2015) at
// the time of week tow, with its date and clock to match.
Primary primary_at_tow(uint32_t tow);

// The time of week that agrees with p's date and clock (and, in UTC, its
// UTC offset).
uint32_t tow_of(const Primary& p);

Payload primary_payload(const Primary& p);
Payload supplemental_payload(const Supplemental& s);
Bytes primary(const Primary& p);
Bytes supplemental(const Supplemental& s);
// The report with one byte too many before its end: a framing fault.
Bytes supplemental_with_fault(const Supplemental& s);

// Each packet of a byte stream: identifier and unescaped payload; bytes
// before the first packet start are dropped.
struct Packet {
  uint8_t id;
  Bytes payload;
};
std::vector<Packet> split_packets(const Bytes& stream);
Bytes join_packets(const std::vector<Packet>& packets);

// Runs the main loop on the stream as a live receiver on a line.
void run_main_loop_live(const Bytes& input);

// The text of len cells of page 0 from (row, col), and a cell's colour.
std::string screen_text(int row, int col, int len);
int screen_colour(int row, int col);

// A fresh folder made the current directory for the test's lifetime.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_, previous_;
};

// The line that opens each run's part of the log.
inline const std::string run_start_line = "# new run: vdoc 0.05 - 27 Jan 2009";

// RIZED.LOG of the current directory, whole, and split into lines (each
// without its line feed; a missing final line feed fails the test), less
// the lines that open a run, as analysis tools read it.
std::string log_text();
std::vector<std::string> log_lines();

}  // namespace vdoc::test
