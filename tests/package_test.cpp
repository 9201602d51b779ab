// The Debian package: CPack builds it from the install rules, it holds the
// programs, the manual page and the examples, and the vdoc unpacked from it
// into a scratch root runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/tmux_session.h"

using namespace vdoc::test;

TEST(Package, BuildsListsAndRunsFromAScratchRoot) {
  const std::string dir = std::filesystem::current_path().string();
  int status = -1;
  const std::string built = run_command("cpack --config " + shell_quote(binary_dir() + "/CPackConfig.cmake") +
                                            " -B " + shell_quote(dir + "/out") + " 2>&1",
                                        &status);
  ASSERT_EQ(status, 0) << built;
  const std::string deb = run_command("ls " + shell_quote(dir + "/out") + "/vdoc_*.deb");
  ASSERT_FALSE(deb.empty()) << built;
  const std::string package = deb.substr(0, deb.find('\n'));

  const std::string files = run_command("dpkg-deb -c " + shell_quote(package), &status);
  ASSERT_EQ(status, 0) << files;
  for (const char* path : {"./usr/bin/vdoc", "./usr/bin/tbsim", "./usr/share/man/man1/vdoc.1.gz",
                           "./usr/share/doc/vdoc/README.md", "./usr/share/doc/vdoc/examples/60-vdoc-thunderbolt.rules"})
    EXPECT_NE(files.find(std::string(path) + "\n"), std::string::npos) << path << "\n" << files;
  const std::string fields = run_command("dpkg-deb -f " + shell_quote(package) + " Package Version Depends");
  EXPECT_NE(fields.find("Package: vdoc\nVersion: 0.05\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("libsdl2"), std::string::npos) << fields;

  const std::string root = dir + "/root";
  run_command("dpkg-deb -x " + shell_quote(package) + " " + shell_quote(root), &status);
  ASSERT_EQ(status, 0);
  const std::string version = run_command(shell_quote(root + "/usr/bin/vdoc") + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version.rfind("vdoc 0.05 - 27 Jan 2009\n", 0), 0u) << version;
  // The page is roff with every section a reader looks for.
  const std::string page = run_command("gzip -dc " + shell_quote(root + "/usr/share/man/man1/vdoc.1.gz"));
  for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "SIGNALS", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(page.find(std::string(".SH ") + section), std::string::npos) << section;
}
