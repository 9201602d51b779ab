// The receiver's filter settings and what the position panel last drew.
#pragma once
#include <cstdint>

#include "state/drawn_block.h"

namespace vdoc {

struct PositionState {
  // Filter settings as last reported by the receiver or set by key f;
  // non-zero means on.
  uint8_t pv_filter = 1;
  uint8_t static_filter = 1;
  uint8_t alt_filter = 1;
  uint8_t kalman_filter = 0;
  // The position lines: a held position is redrawn every second unchanged.
  DrawnBlock position_block;

  bool operator==(const PositionState&) const = default;
};

extern PositionState position_state;

}  // namespace vdoc
