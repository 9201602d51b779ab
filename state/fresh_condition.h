// A condition variable inside a struct that is reset by assigning a fresh
// one: the assignment leaves it as it is (see state/fresh.h). Whoever owns
// the struct stops the threads that wait on it before resetting it.
#pragma once
#include <condition_variable>

namespace vdoc {

struct FreshCondition : std::condition_variable {
  FreshCondition() = default;
  FreshCondition(const FreshCondition&) : std::condition_variable() {}
  FreshCondition& operator=(const FreshCondition&) { return *this; }
};

}  // namespace vdoc
