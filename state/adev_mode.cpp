#include "state/adev_mode.h"

namespace vdoc {

bool adev_from_file = false;
std::string adev_file_name = "DADOVUV4.";
int32_t adev_period = 1;
int adev_type = ADEV_TYPE_OADEV;
int adev_live_kind = -1;

void reset_adev_mode() {
  adev_from_file = false;
  adev_file_name = "DADOVUV4.";
  adev_period = 1;
  adev_type = ADEV_TYPE_OADEV;
  adev_live_kind = -1;
}

}  // namespace vdoc
