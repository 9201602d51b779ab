// Every test starts from the program's start state, so the tests of one
// process do not depend on each other or on their order.
#include <gtest/gtest.h>

#include "core/program_state.h"

namespace {

class FreshState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { vdoc::reset_program_state(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return RUN_ALL_TESTS();
}
