// The test program's main: every test runs in a fresh folder of its own,
// made with mkdtemp, which is its working folder and its TMPDIR (and so what
// testing::TempDir() and std::filesystem::temp_directory_path() give, to the
// test and to every program it starts). The folder is removed when the test
// ends. Runs of the suite at the same time, and tests run side by side,
// never share a file. Every test also starts from the program's start state
// (reset_program_state) and from the environment the suite was started
// with (a test that sets DISPLAY for its X server leaves it to no other), so
// the tests of one process do not depend on each other or on their order.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/program_state.h"

namespace {

namespace fs = std::filesystem;

class OwnFolderPerTest : public testing::EmptyTestEventListener {
 public:
  OwnFolderPerTest() {
    const char* tmp = std::getenv("TMPDIR");
    root_ = tmp && *tmp ? tmp : "/tmp";
    home_ = fs::current_path().string();
    for (char** e = environ; *e; ++e) environment_.emplace_back(*e);
  }

  void OnTestStart(const testing::TestInfo&) override {
    clearenv();
    for (const std::string& e : environment_) {
      const size_t eq = e.find('=');
      if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    std::string pattern = root_ + "/vdoc-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      ADD_FAILURE() << "cannot make a folder under " << root_;
      return;
    }
    folder_ = pattern;
    // Others may pass through (not list) it: some tests run the program as
    // another user on files in folders of their own below this one.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    setenv("TMPDIR", folder_.c_str(), 1);
    setenv("TEST_TMPDIR", folder_.c_str(), 1);
    fs::current_path(folder_);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::current_path(home_, ignored);
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }

 private:
  std::string root_;    // where the folders are made: TMPDIR as the suite was started, else /tmp
  std::string home_;    // the working folder the suite was started in
  std::string folder_;  // the running test's folder
  std::vector<std::string> environment_;  // "NAME=value" as the suite started
};

class FreshState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { vdoc::reset_program_state(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new OwnFolderPerTest);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return RUN_ALL_TESTS();
}
