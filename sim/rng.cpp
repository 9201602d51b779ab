/*
 * Supplies two kinds of random numbers: generators whose state advances with each draw, and hashes
 * that give the same value for the same key and keep no state. Both rest on mix64 and share the
 * Box-Muller step.
 */
#include "sim/rng.h"

#include <cmath>

namespace vdoc::sim {

namespace {

constexpr double TWO_PI = 6.283185307179586;

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Uniform in (0, 1]: safe for the logarithm of Box-Muller.
double open_unit(uint64_t bits) { return (static_cast<double>(bits >> 11) + 1.0) * 0x1.0p-53; }

double gauss_from(uint64_t a, uint64_t b) {
  return std::sqrt(-2.0 * std::log(open_unit(a))) * std::cos(TWO_PI * open_unit(b));
}

}  // namespace

uint64_t mix64(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void rng_seed(Rng& r, uint64_t seed, uint64_t stream) {
  uint64_t k = mix64(seed) ^ mix64(stream + 0x1234567ull);
  for (uint64_t& s : r.s) {
    // Each word is the mix of the one before. As mix64(0) is not 0, the four cannot all be zero, a
    // state xoshiro256** would never leave.
    k = mix64(k);
    s = k;
  }
}

// xoshiro256**
uint64_t rng_next(Rng& r) {
  uint64_t* s = r.s;
  const uint64_t result = rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

double rng_uniform(Rng& r) { return static_cast<double>(rng_next(r) >> 11) * 0x1.0p-53; }

double rng_gauss(Rng& r) {
  // Drawn in a statement of its own because the order of evaluation of arguments is unspecified.
  const uint64_t a = rng_next(r);
  return gauss_from(a, rng_next(r));
}

double hash_uniform(uint64_t key) { return static_cast<double>(mix64(key) >> 11) * 0x1.0p-53; }

double hash_gauss(uint64_t key) { return gauss_from(mix64(key), mix64(key ^ 0x5DEECE66Dull)); }

}  // namespace vdoc::sim
