// The Debian package: CPack builds it from the install rules, it holds the
// programs, their manual pages, the systemd units and the examples (udev,
// Prometheus, logrotate), lintian finds nothing wrong with it, and the vdoc
// unpacked from it into a scratch root runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "support/child_process.h"

using namespace vdoc::test;

namespace {

// The date a manual page says it is of, from its .TH line.
std::string page_date(const std::string& page) {
  const size_t th = page.find(".TH ");
  const size_t end = page.find('\n', th);
  const size_t last = page.rfind('"', end - 1);
  const size_t first = page.rfind('"', last - 1);
  return th == std::string::npos ? "" : page.substr(first + 1, last - first - 1);
}

}  // namespace

TEST(Package, WithoutAMaintainerItIsNotMade) {
  const std::string config = binary_dir() + "/CPackConfig.cmake";
  if (run_program({"grep", "-q", "^set(CPACK_PACKAGE_CONTACT \"\")", config}).status != 0)
    GTEST_SKIP() << "this build names its package maintainer";
  const std::string dir = std::filesystem::current_path().string();
  const RunResult built = run_program({"cpack", "--config", config, "-B", dir + "/out"},
                                      {.env = {"DEBEMAIL", "DEBFULLNAME"}, .timeout_ms = 110000});
  EXPECT_NE(built.status, 0) << built.output;
  EXPECT_NE(built.output.find("The package needs a maintainer"), std::string::npos) << built.output;
}

TEST(Package, BuildsListsAndRunsFromAScratchRoot) {
  const std::string dir = std::filesystem::current_path().string();
  // The maintainer as Debian's tools take it, when the build names none.
  const RunResult built =
      run_program({"cpack", "--config", binary_dir() + "/CPackConfig.cmake", "-B", dir + "/out"},
                  {.env = {"DEBFULLNAME=Package Test", "DEBEMAIL=package-test@example.org"}, .timeout_ms = 110000});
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
                           "./usr/share/man/man1/tbsim.1.gz", "./usr/share/man/man1/vdoc-stab.1.gz", "./usr/share/doc/vdoc/README.md",
                           "./usr/share/doc/vdoc/copyright", "./usr/share/doc/vdoc/changelog.gz",
                           "./usr/share/doc/vdoc/examples/60-vdoc-thunderbolt.rules",
                           "./usr/share/doc/vdoc/examples/vdoc-rules.yml", "./usr/share/doc/vdoc/examples/vdoc-rules.test.yml",
                           "./usr/share/doc/vdoc/examples/logrotate-vdoc", "./usr/share/doc/vdoc/examples/hooks.conf",
                           "./usr/share/doc/vdoc/examples/alertmanager-inhibit.yml",
                           "./usr/share/doc/vdoc/examples/vdoc-dashboard.json",
                           "./usr/lib/systemd/system/vdoc@.service", "./usr/lib/systemd/system/vdoc-tcp@.service",
                           "./usr/lib/sysusers.d/vdoc.conf"})
    EXPECT_NE(files.find(std::string(path) + "\n"), std::string::npos) << path << "\n" << files;
  const std::string fields =
      run_program({"dpkg-deb", "-f", package, "Package", "Version", "Maintainer", "Depends", "Recommends"}).output;
  EXPECT_NE(fields.find("Package: vdoc\nVersion: 0.05\nMaintainer: Package Test <package-test@example.org>\n"),
            std::string::npos)
      << fields;
  // libmicrohttpd is opened when the status server starts, SDL and Xlib
  // when the window opens, none of them linked: the server's library is
  // needed, the window's are not on a host without a display.
  const std::string depends = fields.substr(fields.find("Depends:"), fields.find("Recommends:") - fields.find("Depends:"));
  const std::string recommends = fields.substr(fields.find("Recommends:"));
  EXPECT_NE(depends.find("libmicrohttpd12 ("), std::string::npos) << fields;
  for (const char* library : {"libsdl2-2.0-0 (>= 2.0.16)", "libx11-6 (>= 2:1.7.0)"}) {
    EXPECT_NE(recommends.find(library), std::string::npos) << library << "\n" << fields;
    EXPECT_EQ(depends.find(library), std::string::npos) << library << "\n" << fields;
  }
  // systemd learns of the units when the package comes and goes.
  const RunResult control = run_program({"dpkg-deb", "-e", package, dir + "/control"});
  ASSERT_EQ(control.status, 0) << control.output;
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    EXPECT_EQ(run_program({"sh", "-n", dir + "/control/" + script}).status, 0) << script;
    EXPECT_NE(run_program({"grep", "systemctl\\|deb-systemd-invoke", dir + "/control/" + script}).output, "") << script;
  }

  const RunResult checked = run_program({"lintian", "--tag-display-limit", "0", package}, {.timeout_ms = 110000});
  std::string complaints;
  std::istringstream lines(checked.output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) complaints += line + "\n";
  EXPECT_EQ(complaints, "") << checked.output;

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
  // Dated as SOURCE_DATE_EPOCH says when the build had one, else as the
  // version is: two builds of one source make the same page.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  std::string expected_date = "2009-01-27";
  if (epoch) {
    const std::time_t t = std::strtoll(epoch, nullptr, 10);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    expected_date = text;
  }
  EXPECT_EQ(page_date(page), expected_date);
  // As a reader sees it: example commands on lines of their own, and no
  // metric name broken at a line's end.
  const std::string shown =
      run_program({"man", "-l", root + "/usr/share/man/man1/vdoc.1.gz"}, {.env = {"MANWIDTH=80", "MAN_KEEP_FORMATTING"}})
          .output;
  EXPECT_NE(shown.find("vdoc /y=/dev/ttyUSB0 /r\n           gpsd -N -n tcp://127.0.0.1:4947\n"), std::string::npos)
      << shown;
  std::istringstream shown_lines(shown);
  for (std::string line; std::getline(shown_lines, line);) {
    const size_t name = line.rfind("vdoc_");
    EXPECT_FALSE(name != std::string::npos && line.size() >= 3 && line.compare(line.size() - 3, 3, "\u2010") == 0)
        << line;
  }
  const std::string tbsim_page = run_program({"gzip", "-dc", root + "/usr/share/man/man1/tbsim.1.gz"}).output;
  EXPECT_NE(tbsim_page.find(".SH OPTIONS"), std::string::npos) << tbsim_page.substr(0, 300);
  EXPECT_EQ(page_date(tbsim_page), expected_date);
}
