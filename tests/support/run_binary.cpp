/*
 * Builds a shell command for the vdoc binary, runs it through popen and reads its output to the
 * end before pclose collects the status. The change of folder happens in the shell, so the test's
 * own working directory stays as it was.
 */
#include "support/run_binary.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace vdoc::test {

std::string vdoc_binary() { return std::string(VDOC_BINARY_DIR) + "/vdoc"; }

namespace {
// Single quotes stop the shell from expanding anything; a quote inside closes the string, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q.push_back(c);
  }
  return q + "'";
}
}  // namespace

RunResult run_vdoc(const std::vector<std::string>& args, const std::string& dir) {
  std::string cmd;
  if (!dir.empty()) {
    std::filesystem::create_directories(dir);
    cmd = "cd " + quote(dir) + " && ";
  }
  cmd += quote(vdoc_binary());
  for (const std::string& a : args) {
    cmd.push_back(' ');
    cmd += quote(a);
  }
  cmd += " </dev/null 2>&1";
  RunResult r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

}  // namespace vdoc::test
