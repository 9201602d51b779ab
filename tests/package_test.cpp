// The Debian package: CPack builds it from the install rules, it holds the
// programs, the manual page, the systemd unit and the examples (udev,
// Prometheus), and the vdoc unpacked from it into a scratch root runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"

using namespace vdoc::test;

TEST(Package, BuildsListsAndRunsFromAScratchRoot) {
  const std::string dir = std::filesystem::current_path().string();
  const RunResult built =
      run_program({"cpack", "--config", binary_dir() + "/CPackConfig.cmake", "-B", dir + "/out"}, {.timeout_ms = 110000});
  ASSERT_EQ(built.status, 0) << built.output;
  std::string package;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/out")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vdoc_", 0) == 0 && entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_FALSE(package.empty()) << built.output;

  const RunResult listed = run_program({"dpkg-deb", "-c", package});
  ASSERT_EQ(listed.status, 0) << listed.output;
  const std::string& files = listed.output;
  for (const char* path : {"./usr/bin/vdoc", "./usr/bin/tbsim", "./usr/bin/vdoc-stab", "./usr/share/man/man1/vdoc.1.gz",
                           "./usr/share/man/man1/vdoc-stab.1.gz",
                           "./usr/share/doc/vdoc/README.md", "./usr/share/doc/vdoc/examples/60-vdoc-thunderbolt.rules",
                           "./usr/share/doc/vdoc/examples/vdoc-rules.yml",
                           "./usr/share/doc/vdoc/examples/alertmanager-inhibit.yml",
                           "./usr/share/doc/vdoc/examples/vdoc-dashboard.json",
                           "./usr/lib/systemd/system/vdoc@.service"})
    EXPECT_NE(files.find(std::string(path) + "\n"), std::string::npos) << path << "\n" << files;
  const std::string fields = run_program({"dpkg-deb", "-f", package, "Package", "Version", "Depends"}).output;
  EXPECT_NE(fields.find("Package: vdoc\nVersion: 0.05\n"), std::string::npos) << fields;
  // SDL and Xlib are opened when the window opens, libmicrohttpd when the
  // status server starts, none of them linked: named all the same.
  for (const char* library : {"libsdl2-2.0-0 (>= 2.0.16)", "libx11-6 (>= 2:1.7.0)", "libmicrohttpd12 ("})
    EXPECT_NE(fields.find(library), std::string::npos) << library << "\n" << fields;

  const std::string root = dir + "/root";
  ASSERT_EQ(run_program({"dpkg-deb", "-x", package, root}).status, 0);
  const RunResult run = run_program({root + "/usr/bin/vdoc", "--version"});
  EXPECT_EQ(run.status, 0);
  const std::string& version = run.output;
  EXPECT_EQ(version.rfind("vdoc 0.05 - 27 Jan 2009\n", 0), 0u) << version;
  // The unit starts the program where the package puts it.
  const std::string unit = run_program({"grep", "^ExecStart=", root + "/usr/lib/systemd/system/vdoc@.service"}).output;
  EXPECT_EQ(unit, "ExecStart=/usr/bin/vdoc /y=/dev/%I $VDOC_OPTIONS\n");
  // The page is roff with every section a reader looks for.
  const std::string page = run_program({"gzip", "-dc", root + "/usr/share/man/man1/vdoc.1.gz"}).output;
  for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "SIGNALS", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(page.find(std::string(".SH ") + section), std::string::npos) << section;
}
