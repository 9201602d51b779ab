#include "state/time_feed_state.h"

namespace vdoc {

TimeFeedState time_feed;

}  // namespace vdoc
