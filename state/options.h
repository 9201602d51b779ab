// Command-line settings and the start-up facts every subsystem reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vdoc {

struct Options {
  int16_t com_port = 1;                       // COM port number, 1 to 4
  double cable_delay = 7.703472522287884e-08; // s
  float plot_interval = 1.0f;                 // s per plot entry, never below 1
  uint16_t log_interval = 1;                  // s between log data rows, never below 1
  uint32_t survey_fixes = 0;                  // fixes of a start-up survey, 0 = none
  uint16_t text_mode = 0;                     // 0 graphics, 2 forced text mode
  char screen_size = 0;                       // 's', 'l', anything else medium
  bool start_utc = false;
  bool start_gps = false;
  bool pps_enable = true;
  uint8_t pps_polarity = 0;                   // 0 rising, 1 falling edge
  uint8_t osc_polarity = 0;                   // 0 rising, 1 falling edge
  bool start_pps = false;                     // send the PPS settings at start-up
  bool start_osc = false;                     // send the oscillator edge at start-up
  bool plot_debug = false;

  // Linux additions.
  std::string device_path;    // /y: serial device, capture file to replay, or "sim"
  std::string capture_path;   // /w: every received byte is also written here
  bool relay = false;         // /r: relay the received bytes to other programs
  std::string relay_target;     // /r=: "[ADDR:]PORT" or "pty:PATH"; "" for 127.0.0.1:4947
  bool batch = false;         // /b: unpaced run that ends by itself, off-screen, no keys
  uint32_t batch_seconds = 86400; // /b=N: simulated seconds with /y=sim
  bool status_server = false;    // /n: serve the status over HTTP
  std::string status_listen;     // /n=[ADDR:]PORT, empty for the default
  std::string hook_program;   // /e: run on every state change and alarm
  bool log_at_start = false;  // /l: the log is opened once the command line is accepted
  std::vector<std::string> time_feeds;  // /k: "sock:PATH" or "shm:UNIT" (":delay=MS" after), one per /k
  double holdover_budget_ns = 1000.0;  // /o: time error a holdover may build up, ns
  std::vector<uint32_t> picture_times;  // /pic=T,...: seconds of the run to picture, ascending, distinct
  bool stab_after_lock = false;  // /a: the live stability statistics start once the phase is locked
  bool export_at_exit = false;   // /m: the run's phase and frequency records are written at exit
};

extern Options options;

// text_cols spaces and a NUL; panels blank runs of text with its tail.
extern char blank_line[];
constexpr int BLANK_LINE_SIZE = 161;

extern const char version_text[];
extern const char log_file_name[];

}  // namespace vdoc
