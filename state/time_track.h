// The last primary timing report taken as true, which the next one must
// follow by the time that has passed.
#pragma once
#include <cstdint>

namespace vdoc {

struct TimeTrack {
  bool known = false;          // no report taken yet: any consistent one is
  int64_t gps_seconds = 0;     // its time in seconds since the GPS epoch, from its date and clock
  uint32_t tow = 0;            // s into the GPS week
  int16_t utc_offset = 0;      // s
  bool offset_known = false;   // the receiver had its UTC offset
  bool time_valid = false;     // the receiver had the time (from satellites, or set by hand)
  // A consistent report that did not follow the track: when the next one
  // follows it, the receiver's time has really jumped (a reset, a new
  // receiver, a time set by hand) and the track moves there.
  bool jump_pending = false;
  int64_t jump_gps_seconds = 0;
};

}  // namespace vdoc
