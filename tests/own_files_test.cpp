// The files the program writes: never one it reads, never through a link
// someone else may have planted, never shared with a second writer, and
// created readable by all but writable by the owner alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "display/video.h"
#include "platform/screenshot.h"
#include "screen/layout.h"
#include "screen/video_mode.h"
#include "support/child_process.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

std::string thunderbolt() { return capture_path("python-tsip-thunderbolt.bin"); }

// A file that cannot be opened reads as empty, so comparing with text that is not empty also fails
// when the file has gone.
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat, so a symbolic link would show its own mode and not its target's. The mask drops the
// file type and keeps the permission, set-id and sticky bits.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The process's umask, as the children it starts inherit it.
class Umask {
 public:
  // umask returns the mask it replaces, which the destructor puts back, so later tests in this
  // process are not affected.
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

// The three names are the same spelling, a different spelling and a symbolic link. Comparing the
// names as text would catch only the first of them.
TEST(OwnFiles, TheCaptureIsNeverTheFileOfReadings) {
  TempFolder folder;
  const std::string readings = "1e-9\n2e-9\n3e-9\n";
  { std::ofstream("readings.txt") << readings; }
  fs::create_symlink("readings.txt", "other-name.txt");
  for (const char* name : {"readings.txt", "./readings.txt", "other-name.txt"}) {
    SCOPED_TRACE(name);
    const RunResult r = run_vdoc({"/x=readings.txt", "/y=" + thunderbolt(), "/b", "/w=" + std::string(name)},
                                 {.input = "\n"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("*** ERROR: " + std::string(name) + ": cannot capture into the file of readings that /x reads\n"),
              std::string::npos)
        << r.output;
    // Opening the capture for writing could empty the file before the refusal, so its content is
    // checked as well as the message.
    EXPECT_EQ(text_of("readings.txt"), readings);
  }
}

// Both names share one file, so a log line written to RIZED.LOG would appear in notes.txt. Unlike
// a refused capture, which ends with status 1, a refused log is to be tried again, and the batch
// run ends with status 2.
TEST(OwnFiles, AHardLinkedLogIsRefusedAndItsOtherNameKept) {
  TempFolder folder;
  const std::string other = "someone's notes\n";
  { std::ofstream("notes.txt") << other; }
  fs::create_hard_link("notes.txt", "RIZED.LOG");
  const RunResult r = run_vdoc({"/y=" + thunderbolt(), "/b", "/l"});
  EXPECT_EQ(r.status, 2) << r.output;  // a batch run without its log
  EXPECT_NE(r.output.find("RIZED.LOG: cannot open the log, trying again every log interval: "
                          "the file has other hard links\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(text_of("notes.txt"), other);
}

TEST(OwnFiles, AHardLinkedCaptureInAFolderOthersMayWriteIsNotEmptied) {
  TempFolder folder;
  const std::string precious = "someone else's file\n";
  { std::ofstream("precious") << precious; }
  fs::create_directory("shared");
  // Mode 1777, as /tmp usually has. The sticky bit limits who may remove or rename entries but
  // still lets any user add one, so the folder counts as writable by others.
  fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_hard_link("precious", "shared/capture.bin");
  const RunResult r = run_vdoc({"/y=" + thunderbolt(), "/b", "/w=shared/capture.bin"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("*** ERROR: shared/capture.bin: cannot write the capture file: a file with other hard "
                          "links in a folder that other users may write to\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(text_of("precious"), precious);
}

TEST(OwnFiles, LogAndCaptureAreCreatedWritableByTheirOwnerAlone) {
  TempFolder folder;
  // With an empty umask the files get exactly the mode the program asks for. Under the common 022,
  // a request for 0666 would also come out as 0644 and the test would prove nothing.
  const Umask none(0);
  const RunResult r = run_vdoc({"/y=" + thunderbolt(), "/b", "/l", "/w=capture.bin"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(mode_of("RIZED.LOG"), 0644u);
  EXPECT_EQ(mode_of("capture.bin"), 0644u);
}

TEST(OwnFiles, AScreenshotIsANewFileNeverWrittenThroughALink) {
  TempFolder folder;
  // The screenshot is taken in this process and not in a child, so the layout and the video screen
  // have to be set up here first.
  compute_layout();
  enter_video();
  const std::string precious = "someone else's file\n";
  { std::ofstream("precious") << precious; }
  // Every name the next few seconds could give, planted as a link.
  for (int ahead = 0; ahead < 5; ++ahead) {
    // The name depends on the second in which the shot is saved. Links for the current second and
    // the four after it cover a clock that ticks on between planting and saving.
    const std::time_t t = std::time(nullptr) + ahead;
    std::tm local{};
    localtime_r(&t, &local);
    char name[40];
    std::strftime(name, sizeof name, "vdoc-%Y%m%d-%H%M%S.png", &local);
    fs::create_symlink("precious", name);
  }
  const Umask none(0);
  std::string error;
  const std::string name = save_screenshot(error);
  ASSERT_FALSE(name.empty()) << error;
  EXPECT_NE(name.find("-2.png"), std::string::npos) << name;  // the planted name was passed by
  EXPECT_FALSE(fs::is_symlink(name));
  EXPECT_EQ(mode_of(name), 0644u);
  EXPECT_EQ(text_of("precious"), precious);
  // Reading the picture back shows that a complete image went into the new file, not merely that a
  // free name was found.
  IndexedImage back;
  EXPECT_TRUE(load_png(name, back, error)) << error;
  EXPECT_EQ(back.width, screen.width);
}

// The default action of SIGUSR1 is to end the process, so a run that goes on must have handled,
// blocked or ignored it.
TEST(OwnFiles, UserSignalOneLeavesALiveRunGoing) {
  TempFolder folder;
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:start=1767225600:speed=20", "/l"}),
                         {.dir = folder.path(), .env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}}));
  // Once it writes rows, it still writes them after the signal.
  const auto size_now = [] { return fs::exists("RIZED.LOG") ? fs::file_size("RIZED.LOG") : 0; };
  const auto grows_beyond = [&](uintmax_t size) {
    // Polls every 10 ms, for about 30 seconds at most, and leaves early once the log has passed
    // the given size.
    for (int i = 0; i < 3000 && size_now() <= size; ++i) usleep(10000);
    return size_now() > size;
  };
  // Waits for a log already under way, so the signal reaches a working run and not one still
  // starting up.
  ASSERT_TRUE(grows_beyond(200)) << vdoc.output();
  vdoc.signal(SIGUSR1);
  // The size is taken after the signal was sent, so growth seen before it cannot satisfy the
  // check.
  EXPECT_TRUE(grows_beyond(size_now()));
  EXPECT_TRUE(vdoc.running());
  const RunResult r = vdoc.stop(SIGTERM);
  // No ending signal and status 0 together mean that SIGTERM led to an orderly exit and did not
  // kill the process.
  EXPECT_EQ(r.signal, 0) << r.output;
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" bad packets\n"), std::string::npos) << r.output;  // the summary
}
