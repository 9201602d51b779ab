// Running the real vdoc binary and collecting what it prints.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

struct RunResult {
  int status = -1;      // exit status, or -1 when it did not exit normally
  std::string output;   // standard output and standard error together
};

// Runs the built vdoc with the arguments in the folder dir (created when
// missing), with standard input from /dev/null.
RunResult run_vdoc(const std::vector<std::string>& args, const std::string& dir = "");

std::string vdoc_binary();

}  // namespace vdoc::test
