// Sums of the squared overlapping second differences over fixed blocks of
// samples, for each tau of the 1-2-5 sequence the ring can hold and both
// kinds, kept up to date sample by sample. An OADEV fill then adds the whole
// blocks inside the window and the newest block as it stands, and forms only
// the terms of the partial block at the window's old end from the ring. A
// large term stays in its own block and leaves the sums with it, so nothing
// cancels.
#pragma once
#include <cstdint>

namespace vdoc {

// Called by adev_add_sample once the sample is stored and the ring advanced.
void adev_blocks_add();
// The ring was written other than through adev_add_sample: the next sum
// rebuilds the blocks from the ring.
void adev_blocks_forget();
// The overlapping sum for tau n over every sample held, and its term count;
// false when n is not a cached tau that has terms.
bool adev_blocks_sum(int kind, int32_t n, double& sum, int64_t& terms);

}  // namespace vdoc
