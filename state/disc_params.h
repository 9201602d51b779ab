// The receiver's disciplining parameters as it last reported them (0x8F-A8),
// the values sent to it and not yet confirmed, and the form that edits them.
#pragma once
#include <cstdint>

namespace vdoc {

// The four groups the receiver reports and sets one at a time.
constexpr int DISC_GROUPS = 4;
constexpr int DISC_GROUP_LOOP = 0;      // loop dynamics
constexpr int DISC_GROUP_OSC = 1;       // oscillator
constexpr int DISC_GROUP_RECOVERY = 2;  // recovery
constexpr int DISC_GROUP_INITIAL = 3;   // initial DAC voltage
constexpr int DISC_MAX_FIELDS = 3;      // values in the largest group

struct DiscParams {
  float time_constant = 0;    // s
  float damping = 0;          // damping factor
  float gain = 0;             // Hz per volt at the 10 MHz output
  float min_dac = 0;          // V
  float max_dac = 0;          // V
  float jam_threshold = 0;    // ns
  float max_freq_offset = 0;  // ppb
  float initial_dac = 0;      // V

  bool operator==(const DiscParams&) const = default;
};

struct DiscParamsState {
  DiscParams reported;              // as the receiver last reported each group
  bool known[DISC_GROUPS] = {};     // a report of the group has come
  DiscParams sent;                  // the values last sent, group by group
  bool waiting[DISC_GROUPS] = {};   // sent, and the receiver's answer not yet in
  bool took_other[DISC_GROUPS] = {};  // its answer differed from what was sent

  bool operator==(const DiscParamsState&) const = default;
};

extern DiscParamsState disc_params;

// The oscillator page (key t) and its form. The form edits one group: the
// text of each field as typed, then a confirmation before anything is sent.
struct OscForm {
  int group = -1;                  // the group being edited; -1: the page without a form
  int field = 0;                   // the field the typing goes to
  char text[DISC_MAX_FIELDS][16] = {};
  bool edited[DISC_MAX_FIELDS] = {};  // typed into: the first key no longer replaces the reported value
  bool confirming = false;         // the values are checked; Enter again sends them
  char error[80] = "";             // why the values were refused, shown until the next key
};

extern OscForm osc_form;

}  // namespace vdoc
