// The kinds of stability statistic and one row of a table of them, as plain
// data: the live statistics keep their last tables in the program state.
#pragma once
#include <optional>

namespace vdoc {

enum class StabKind { adev, oadev, mdev, tdev, hdev, ohdev, totdev, mtie, tierms };
constexpr int stab_kind_count = 9;

// One row of a table: the deviation with its noise type and bounds.
struct StabPoint {
  long af = 0;
  double tau = 0;   // s
  long n = 0;
  std::optional<int> alpha;
  std::optional<double> min, max;  // 68.3 % bounds
  double sigma = 0;
};

}  // namespace vdoc
