// The key command waiting for its confirmation; the graph and the ADEV
// tables leave the text it shows alone.
#pragma once
#include <cstdint>

namespace vdoc {

extern int16_t pending_key;   // key whose prompt shows; 'f' filter menu; '?' help; 0 none

}  // namespace vdoc
