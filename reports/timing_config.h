// The 0x8F timing configuration reports as values: what a packet says, read
// whole before anything is kept.
#pragma once
#include <cstdint>

#include "codec/tsip_fields.h"

namespace vdoc {

// 0x41, after the sub-code.
struct MfgReport {
  int16_t serial_prefix = 0;
  uint32_t serial = 0;
  uint8_t year = 0;  // minus 2000
  uint8_t month = 0, day = 0, hour = 0;
};
MfgReport read_mfg_params(tsip::FieldReader& f);

// 0x4A, after the sub-code.
struct PpsReport {
  uint8_t output_on = 0;    // 0: the PPS output is off
  uint8_t edge = 0;         // 0: rising edge
  double cable_delay = 0;   // s
};
PpsReport read_pps_characteristics(tsip::FieldReader& f);

// 0xA7, after the sub-code: the clock bias of eight satellites, in one of
// two formats.
constexpr int SAT_SOLUTIONS = 8;
struct SatSolutionsReport {
  uint8_t format = 0;  // 0 floating point, 1 integer; any other: nothing more is read
  float time = 0;      // s, of the solutions
  struct {
    uint8_t prn;
    float bias;  // s
  } solutions[SAT_SOLUTIONS] = {};
};
constexpr bool solutions_known(const SatSolutionsReport& r) { return r.format <= 1; }
SatSolutionsReport read_sat_solutions(tsip::FieldReader& f);

// 0xA9, after the sub-code.
struct SurveyReport {
  uint8_t save = 0;     // not zero: the surveyed position is saved
  uint32_t length = 0;  // fixes
};
SurveyReport read_survey_params(tsip::FieldReader& f);

}  // namespace vdoc
