// The progress of the pictures /pic asks for (options.picture_times).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vdoc {

struct PictureRun {
  uint32_t seconds = 0;  // the receiver's seconds so far: supplemental timing reports accepted
  size_t next = 0;       // index of the next time in options.picture_times
  uint32_t failed = 0;   // pictures not written, or times the run did not reach
};

extern PictureRun picture_run;

}  // namespace vdoc
