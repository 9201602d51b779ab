// Repeatable random numbers for the receiver model: one generator per
// stream (measurements, faults, position fixes), so that switching a fault
// on does not change the measurements, and hash-based noise for values that
// answers to requests show, so that asking does not change later reports.
#pragma once
#include <cstdint>

namespace vdoc::sim {

struct Rng {
  uint64_t s[4];
};

// A generator for the seed and the stream number.
void rng_seed(Rng& r, uint64_t seed, uint64_t stream);
uint64_t rng_next(Rng& r);
double rng_uniform(Rng& r);  // [0, 1)
double rng_gauss(Rng& r);    // mean 0, standard deviation 1

// The splitmix64 finaliser: a well-mixed 64-bit value from any key.
uint64_t mix64(uint64_t key);
double hash_uniform(uint64_t key);  // [0, 1)
double hash_gauss(uint64_t key);    // mean 0, standard deviation 1

}  // namespace vdoc::sim
