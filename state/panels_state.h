// The panels of the timing reports and which panels wait to be painted.
#pragma once

#include "state/drawn_block.h"

namespace vdoc {

using PanelShow = void (*)();  // paints one panel from the state

constexpr int MAX_MARKED_PANELS = 16;  // more than there are panels

struct PanelsState {
  // Panels marked to be painted when someone looks, in the order they were
  // last marked.
  PanelShow marked[MAX_MARKED_PANELS] = {};
  int marked_count = 0;

  bool holdover_seen = false;  // latched at the first holdover of the run

  // The time panel's texts that change only with the time flags, the date
  // and the UTC offset.
  DrawnBlock flags_block, date_block, offset_block;
  // The status panel's texts that change only with the receiver's modes and alarms.
  DrawnBlock mode_block, survey_block, activity_block, alarm_block;
};
extern PanelsState panels;

}  // namespace vdoc
