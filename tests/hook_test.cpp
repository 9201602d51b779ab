// The alarm hook /e=PROGRAM: started without a shell for every state change
// and alarm with the event in VDOC_* variables; one run at a time per kind
// of event, in order; a hook that hangs or fails costs no log row.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "platform/hook_runner.h"
#include "support/child_process.h"
#include "support/log_lines.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Checks the hook from two sides: whole vdoc runs given /e=, whose output and log are examined,
// and direct calls to the hook runner inside the test process. In both, write_script puts a small
// executable shell script in the current directory, and the files that script leaves there show
// what ran, when and with which variables. Direct tests call hook_start, then hook_event, then
// hook_stop, and read hook_failures in between. Where one test loops over several cases, it
// removes the old files and resets hook_runs, so that counts start again at zero.
void write_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A file that does not exist reads as an empty string, which lets callers poll for one that a hook
// has yet to write.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of one variable over the runs recorded in a file, in order.
std::vector<std::string> values_of(const std::string& runs, const std::string& name) {
  std::vector<std::string> values;
  std::istringstream in(runs);
  // The name must begin the line and be followed directly by "=", so a longer name with the same
  // start does not match. For VDOC_EVENT, "VDOC_EVENT=alarm" loses 10 + 1 characters and leaves
  // "alarm".
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
  return values;
}

}  // namespace

TEST(Hook, RunsForEverySimulatedStateChangeAndAlarmWithTheEventInItsEnvironment) {
  const std::string dir = std::filesystem::current_path().string();
  // One file per kind: the two kinds run side by side.
  write_script(dir + "/hook", "{ echo run; env | grep -E '^(VDOC_|NOTIFY_SOCKET)' | sort; } >> \"runs-$VDOC_EVENT\"\n");
  const RunResult r = run_vdoc({"/y=sim:seed=3:faults=alarms@200+30", "/b=400", "/l", "/e=./hook"},
                               {.env = {"NOTIFY_SOCKET=" + dir + "/nobody-listens"}});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("HOOK FAILURES"), std::string::npos) << r.output;

  // Sorts the log's "#! new " lines by kind, keeping their order, and drops the leading "#! " so
  // that they begin with "new" like VDOC_TEXT. The order matters because the lists are later
  // compared element by element.
  std::vector<std::string> logged_states, logged_alarms;
  for (const std::string& line : read_log(dir + "/RIZED.LOG").events) {
    if (line.rfind("#! new ", 0) != 0) continue;
    (line.find("alarm state") != std::string::npos ? logged_alarms : logged_states).push_back(line.substr(3));
  }
  const std::string alarms = read_text(dir + "/runs-alarm");
  const std::string states = read_text(dir + "/runs-state");
  // With no alarm logged, the alarm comparisons below would hold for two empty lists and prove
  // nothing.
  ASSERT_FALSE(logged_alarms.empty());
  // The log's texts, without the panel's padding: one blank between words,
  // a comma between the labels of two alarms, none before a colon.
  auto unpadded = [](std::vector<std::string> texts) {
    for (std::string& t : texts) {
      // The order of the three passes matters. Blanks around colons go first; otherwise three
      // blanks beside a colon would be taken for a gap between labels and become a comma. So
      // "007A:  Antenna open   No sats usable :" turns into "007A: Antenna open, No sats usable:".
      for (size_t at; (at = t.find(" :")) != std::string::npos;) t.erase(at, 1);
      for (size_t at; (at = t.find(":  ")) != std::string::npos;) t.erase(at + 1, 1);
      for (size_t at; (at = t.find("   ")) != std::string::npos;) t.replace(at, 3, ", ");
    }
    return texts;
  };
  EXPECT_EQ(values_of(alarms, "VDOC_TEXT"), unpadded(logged_alarms));
  EXPECT_EQ(values_of(states, "VDOC_TEXT"), unpadded(logged_states));
  // As many values as logged alarms: a run too many or too few fails here, as does a run filed
  // under the wrong kind.
  EXPECT_EQ(values_of(alarms, "VDOC_EVENT"), std::vector<std::string>(logged_alarms.size(), "alarm"));
  EXPECT_EQ(values_of(alarms, "VDOC_SEVERITY"), std::vector<std::string>(logged_alarms.size(), "warning"));
  EXPECT_EQ(values_of(states, "VDOC_SEVERITY"), std::vector<std::string>(logged_states.size(), "info"));

  // The antenna opens: the minor alarm word and the state at that moment.
  const size_t open = alarms.find("VDOC_MINOR_ALARMS=007A\n");
  ASSERT_NE(open, std::string::npos) << alarms;
  // Cuts out the one run that holds the match: from the "run" line before it up to the next one.
  // If it is the last run, the second search gives npos, the length becomes huge, and substr stops
  // at the end of the text.
  const std::string run = alarms.substr(alarms.rfind("run\n", open), alarms.find("run\n", open) - alarms.rfind("run\n", open));
  EXPECT_NE(run.find("VDOC_CRITICAL_ALARMS=0000\n"), std::string::npos) << run;
  EXPECT_NE(run.find("VDOC_GPS_STATUS=No usable sats\n"), std::string::npos) << run;
  EXPECT_NE(run.find("VDOC_TEXT=new minor alarm state 007A: Antenna open, No sats usable: at tow "), std::string::npos) << run;
  for (const char* name : {"VDOC_RECEIVER_MODE=", "VDOC_DISCIPLINE_MODE=", "VDOC_DISCIPLINE_STATE=", "VDOC_TIME=20"})
    EXPECT_NE(run.find(std::string("\n") + name), std::string::npos) << name << "\n" << run;
  // What systemd gives vdoc is not handed on.
  EXPECT_EQ(alarms.find("NOTIFY_SOCKET"), std::string::npos);

  // A hook that cannot be found ends vdoc at once with status 1 instead of counting as a failure
  // at the first event.
  const RunResult missing = run_vdoc({"/y=sim", "/b=10", "/e=vdoc-no-such-hook"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("*** ERROR: cannot run the hook vdoc-no-such-hook: no such file in PATH\n"),
            std::string::npos)
      << missing.output;
}

TEST(Hook, HooksThatHangOrFailStopNoLogRow) {
  const std::string dir = std::filesystem::current_path().string();
  // Alarm runs print a line and fail with status 3, while state runs hang, so a single vdoc run
  // meets both kinds of trouble.
  write_script(dir + "/hook", "[ \"$VDOC_EVENT\" = alarm ] && { echo cannot mail; exit 3; }\nexec sleep 1000\n");
  ChildProcess vdoc;
  ASSERT_TRUE(vdoc.start(vdoc_command({"/y=sim:speed=20:warmup=30:faults=alarms@20+10/20", "/l", "/e=./hook"}),
                         {.env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}}));
  // Four seconds at speed 20 make 80 simulated seconds. Asking for only 50 rows leaves 1.5 real
  // seconds for a slow start.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const auto stop = std::chrono::steady_clock::now();
  const RunResult r = vdoc.stop(SIGTERM);
  const auto stopped_in = std::chrono::steady_clock::now() - stop;
  EXPECT_EQ(r.status, 0) << r.output;
  // 80 simulated seconds: a row each, whatever the hooks do.
  EXPECT_GE(read_log(dir + "/RIZED.LOG").rows.size(), 50u) << r.output;
  EXPECT_NE(r.output.find("(alarm event) failed: exit status 3\n"), std::string::npos) << r.output;
  // What a hook prints reaches vdoc's own output, labelled with the kind of event.
  EXPECT_NE(r.output.find("hook (alarm event): cannot mail\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(state event) failed: still running when vdoc stopped, ended\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" HOOK FAILURES (see standard error)\n"), std::string::npos) << r.output;
  // The stop waits a little for the hooks, not for the one that hangs.
  EXPECT_LT(stopped_in, std::chrono::seconds(15));
}

namespace {

// Whether the process exists and has not ended (a zombie has ended).
bool process_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The stat line reads like "1234 (sleep) S 1 ...", with the state letter two places after the
  // closing parenthesis. The last one is searched for because a program name may itself contain
  // parentheses. A process that is gone has no such file, so the text is empty and the answer is
  // false.
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Polls /proc because the process need not be a child of the test, as with one that a hook left in
// the background, and waitpid serves only children. A limit of zero gives false without a look.
bool ends_within(pid_t pid, std::chrono::seconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (!process_running(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string wait_for_file(const std::string& path, std::chrono::seconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    const std::string text = read_text(path);
    // The final newline shows that the line is complete; without this check a pid of 1234 might be
    // read as 12. On a timeout the result is empty, and the callers' std::stoi then throws, which
    // fails the test.
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

}  // namespace

TEST(Hook, ARunLongerThanTheTimeLimitIsAskedToEndThenKilled) {
  const std::string dir = std::filesystem::current_path().string();
  // The two trap scripts loop over short sleeps because sh runs a trap only after the command in
  // the foreground has ended; one long sleep would delay the goodbye.
  struct Case {
    const char* what;
    const char* body;
    bool says_goodbye;  // its SIGTERM handler writes the file "asked"
  } cases[] = {
      {"ends on SIGTERM", "exec sleep 1000\n", false},
      {"cleans up on SIGTERM", "trap 'echo bye > asked; exit 0' TERM\nwhile :; do sleep 0.1; done\n", true},
      {"ignores SIGTERM", "trap '' TERM\nwhile :; do sleep 0.1; done\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir + "/pid");
    std::filesystem::remove(dir + "/asked");
    // The pid is written before the body starts. With "exec sleep" the sleep takes over the
    // shell's pid, so the file names the right process in that case too.
    write_script(dir + "/hook", "echo $$ > \"" + dir + "/pid\"\n" + c.body);
    std::string error;
    ASSERT_TRUE(hook_start(dir + "/hook", std::chrono::milliseconds(300), error)) << error;
    hook_event(HOOK_STATE, {"VDOC_EVENT=state"});
    // Waits up to 400 * 50 ms = 20 s for the failure to be counted, far beyond the 300 ms limit.
    for (int i = 0; i < 400 && hook_failures() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Running over the limit is a failure even where the handler exits with 0, as in the second
    // case.
    EXPECT_EQ(hook_failures(), 1u);
    const pid_t pid = std::stoi(read_text(dir + "/pid"));
    EXPECT_FALSE(process_running(pid)) << "the hook still runs";
    // Only a script that received SIGTERM and had time to act can have written this file, so it
    // tells asking from killing outright.
    EXPECT_EQ(std::filesystem::exists(dir + "/asked"), c.says_goodbye);
    hook_stop(std::chrono::milliseconds(0));
    // The next case again expects a count of exactly 1, so nothing may carry over.
    hook_runs = HookRuns{};
  }
}

TEST(Hook, WhatARunLeavesRunningHoldsUpNeitherTheNextRunNorTheStop) {
  const std::string dir = std::filesystem::current_path().string();
  struct Case {
    const char* what;
    const char* start;
    bool ended_at_stop;  // in the run's process group, so vdoc can end it
  } cases[] = {
      {"in the background", "sleep 1000 &", true},
      {"in a session of its own", "setsid sleep 1000 &", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir + "/left");
    std::filesystem::remove(dir + "/runs");
    // Only the first run finds no "left" file and starts the sleep, noting its pid there; the
    // second run just records itself. The sleep inherits the run's output and keeps it open, so a
    // runner waiting for the end of that output would be held up.
    write_script(dir + "/hook", std::string("[ -e left ] || { ") + c.start +
                                    " echo $! > left; }\necho $$ > \"pid-$VDOC_TEXT\"\necho \"$VDOC_TEXT\" >> runs\n");
    std::string error;
    ASSERT_TRUE(hook_start(dir + "/hook", std::chrono::seconds(100), error)) << error;
    hook_event(HOOK_STATE, {"VDOC_TEXT=first"});
    hook_event(HOOK_STATE, {"VDOC_TEXT=second"});
    // Well before the time limit would have ended the first run.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         read_text(dir + "/runs") != "first\nsecond\n" && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read_text(dir + "/runs"), "first\nsecond\n");
    const pid_t left = std::stoi(wait_for_file(dir + "/left", std::chrono::seconds(10)));
    EXPECT_TRUE(process_running(left));
    // Both runs over (the stop would end one still going, a failure).
    EXPECT_TRUE(ends_within(std::stoi(read_text(dir + "/pid-second")), std::chrono::seconds(20)));
    hook_stop(std::chrono::milliseconds(0));
    // A process left behind is no failure of the run that started it.
    EXPECT_EQ(hook_failures(), 0u);
    if (c.ended_at_stop) {
      EXPECT_TRUE(ends_within(left, std::chrono::seconds(20)));
    } else {
      EXPECT_TRUE(process_running(left));
      // setsid moved this sleep out of the run's process group, so a signal to the group misses
      // it. The test ends it itself, or it would linger for up to 1000 seconds.
      kill(left, SIGKILL);
    }
    hook_stop(std::chrono::milliseconds(0));
    hook_runs = HookRuns{};
  }
}

TEST(Hook, OutputWithoutLineEndsIsShownCutAndTheLinesAfterIt) {
  const std::string dir = std::filesystem::current_path().string();
  // The "done" file lets only the first state event produce output; every other run exits at once.
  write_script(dir + "/hook", "[ \"$VDOC_EVENT\" = state ] && [ ! -e done ] || exit 0\n: > done\nhead -c 3000000 /dev/zero | tr '\\0' x\necho\necho after\n");
  const RunResult r = run_vdoc({"/y=sim", "/b=200", "/e=./hook"});
  ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000);
  // The line is expected to break off after 400 of its 3000000 characters.
  EXPECT_NE(r.output.find("hook (state event): " + std::string(400, 'x') + "\n"), std::string::npos)
      << r.output.substr(0, 2000);
  // This line can show up only if everything beyond the cut was consumed as well.
  EXPECT_NE(r.output.find("hook (state event): after\n"), std::string::npos) << r.output.substr(0, 2000);
}

TEST(Hook, OneRunAtATimePerKindInTheOrderOfTheEvents) {
  const std::string dir = std::filesystem::current_path().string();
  // A run long enough that a second one started beside it would show.
  write_script(dir + "/hook", "echo \"start $VDOC_EVENT $VDOC_TEXT\" >> runs\nsleep 0.2\n"
                              "echo \"end $VDOC_EVENT $VDOC_TEXT\" >> runs\n");
  std::string error;
  ASSERT_TRUE(hook_start(dir + "/hook", std::chrono::seconds(10), error)) << error;
  // The events are handed over back to back, while a run takes at least 0.2 s, so b and c have to
  // wait for a.
  for (const char* text : {"a", "b", "c"}) hook_event(HOOK_STATE, {"VDOC_EVENT=state", std::string("VDOC_TEXT=") + text});
  for (const char* text : {"x", "y"}) hook_event(HOOK_ALARM, {"VDOC_EVENT=alarm", std::string("VDOC_TEXT=") + text});
  hook_stop(std::chrono::seconds(20));  // lets every waiting run have its turn
  EXPECT_EQ(hook_failures(), 0u);

  std::map<std::string, std::vector<std::string>> by_kind;
  std::istringstream runs(read_text(dir + "/runs"));
  // Splits the shared file by kind, since nothing fixes the order between the two kinds: "start
  // state a" becomes "start a" under "state". Reading by words requires event texts without
  // blanks.
  for (std::string what, kind, text; runs >> what >> kind >> text;) by_kind[kind].push_back(what + " " + text);
  // Every start is followed by its own end; runs that overlapped would show two starts in a row.
  EXPECT_EQ(by_kind["state"], (std::vector<std::string>{"start a", "end a", "start b", "end b", "start c", "end c"}));
  EXPECT_EQ(by_kind["alarm"], (std::vector<std::string>{"start x", "end x", "start y", "end y"}));
}
