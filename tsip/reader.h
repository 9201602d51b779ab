// TSIP packet reader: turns the receive ring into codes that tell data
// bytes, packet starts and packet ends apart, and reads big-endian fields.
#pragma once
#include <cstdint>

#include "serial/com.h"
#include "state/counters.h"

namespace vdoc {

constexpr uint16_t PKT_START = 0x100;  // 0x100 + identifier
constexpr uint16_t PKT_END = 0x203;
constexpr int DLE = 0x10;
constexpr int ETX = 0x03;

// Fault flags of the packet being read.
constexpr uint8_t PKT_FLAG_END = 0x01;    // a packet end where payload was expected
constexpr uint8_t PKT_FLAG_START = 0x02;  // a packet start where payload was expected
constexpr uint8_t PKT_FLAG_SKIP = 0x04;   // check_packet_end skipped codes

extern uint8_t pkt_flags;

void reset_packet_reader();

// The code that a DLE begins: the byte after it decides.
uint16_t read_code_after_dle();

// The next code: a data byte (0..0xFF), PKT_START + identifier or PKT_END.
inline uint16_t read_code() {
  const uint8_t b = com_get_byte();
  return b != DLE ? b : read_code_after_dle();
}
uint16_t read_word();
uint32_t read_long();
double read_single();
double read_double();

// Reads up to the packet end; returns the number of codes skipped before it
// (1024 when none came).
unsigned check_packet_end();

}  // namespace vdoc
