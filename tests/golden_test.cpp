// Golden outputs of every recording in tests/data/captures: the log of a
// batch replay with /l (and with other log intervals where listed), the exit
// summary it prints, and the text-mode screen (80 x 25 cells with their
// colours) after the replay. Each is kept beside its recording as a .chk
// file; a mismatch fails with a diff. scripts/regen-golden.sh rewrites
// them (VDOC_REGEN_GOLDEN=1) when a change of output is meant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/pictures.h"
#include "core/startup.h"
#include "support/child_process.h"
#include "support/tsip_bytes.h"

using namespace vdoc;
using namespace vdoc::test;
namespace fs = std::filesystem;

namespace {

// Further batch replays with a log option other than /l, by recording.
struct ExtraLog {
  const char* recording;
  const char* option;
  const char* check_name;  // NAME.<check_name>.chk
};
constexpr ExtraLog extra_logs[] = {{"python-tsip-thunderbolt", "/l=7", "log7"}};

std::vector<std::string> recordings() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(std::string(VDOC_DATA_DIR) + "/captures", error))
    if (entry.path().extension() == ".bin") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The text-mode screen at the end of the replay the arguments make, before
// the program leaves it: start-up and the main loop run in a forked copy of
// the test, so they begin from the program's fresh state.
std::string text_screen_after(std::vector<std::string> args, const std::string& dir) {
  args.insert(args.begin(), "vdoc");
  args.push_back("/t");
  const std::string dump = dir + "/screen.txt";
  ChildProcess child;
  if (!child.start(
          [&] {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (start_up(static_cast<int>(args.size()), argv.data()) >= 0) _exit(1);
            main_loop();
            std::ofstream(dump, std::ios::binary) << screen_cells_text();
            shutdown();  // joins the reader thread, as the program's own end does
          },
          {.dir = dir}))
    return "";
  const RunResult r = child.finish();
  EXPECT_EQ(r.status, 0) << "the text-mode replay ended badly: signal " << r.signal << "\n" << r.output;
  return read_text(dump);
}

bool regenerating() {
  const char* v = std::getenv("VDOC_REGEN_GOLDEN");
  return v && *v && std::string(v) != "0";
}

// Compares actual with the check file, or rewrites the file when regenerating.
void expect_golden(const std::string& recording, const std::string& kind, const std::string& actual) {
  const std::string check = std::string(VDOC_DATA_DIR) + "/captures/" + recording + "." + kind + ".chk";
  if (regenerating()) {
    std::ofstream(check, std::ios::binary) << actual;
    return;
  }
  if (!fs::exists(check)) {
    ADD_FAILURE() << check << " is missing: scripts/regen-golden.sh makes it (read its diff before committing)";
    return;
  }
  if (read_text(check) == actual) return;
  const std::string made = fs::current_path().string() + "/" + recording + "." + kind;
  std::ofstream(made, std::ios::binary) << actual;
  const RunResult diff = run_program({"diff", "-u", "--label", "expected " + check, "--label", "actual", check, made});
  ADD_FAILURE() << recording << ": the " << kind << " differs from " << check << "\n"
                << diff.output << "(scripts/regen-golden.sh rewrites the check files when the change is meant)";
}

std::vector<std::string> batch_replay(const std::string& recording, const std::string& log_option) {
  return {"/y=" + capture_path(recording + ".bin"), "/b", log_option};
}

// A batch replay of the recording with the log option: its log and its
// standard output (the exit summary). Standard error, with wall-clock time
// stamps, is left out.
void replay(const std::string& recording, const std::string& log_option, std::string& log, std::string& summary) {
  const std::string dir = fs::current_path().string() + "/" + recording + "_" + log_option.substr(1);
  const RunResult r = run_vdoc(batch_replay(recording, log_option), {.dir = dir, .error_file = dir + ".events"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0) << r.output;
  log = read_text(dir + "/RIZED.LOG");
  summary = r.output;
}

class Golden : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(Golden, OutputsOfTheRecordingMatchTheirCheckFiles) {
  const std::string recording = GetParam();
  std::string log, summary;
  replay(recording, "/l", log, summary);
  expect_golden(recording, "log", log);
  expect_golden(recording, "summary", summary);
  for (const ExtraLog& extra : extra_logs) {
    if (recording != extra.recording) continue;
    std::string other_log, other_summary;
    replay(recording, extra.option, other_log, other_summary);
    expect_golden(recording, extra.check_name, other_log);
  }
  expect_golden(recording, "screen",
                text_screen_after(batch_replay(recording, "/l"), fs::current_path().string() + "/screen"));
}

INSTANTIATE_TEST_SUITE_P(Recordings, Golden, testing::ValuesIn(recordings()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
