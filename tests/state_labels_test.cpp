// Each status code has one text outside the screen and the log: the hook,
// the status JSON, the metrics and the service status agree on it, while the
// panel and the log keep their own texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
// GCC 12 warns falsely about std::function inside std::regex at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>

#include "core/options.h"
#include "core/hook_events.h"
#include "core/service_status.h"
#include "core/status_builder.h"
#include "display/code_text_tables.h"
#include "log/log.h"
#include "net/status_json.h"
#include "net/status_metrics.h"
#include "platform/hook_runner.h"
#include "state/status_snapshot.h"
#include "support/harness.h"
#include "support/metrics_text.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;
using nlohmann::json;

namespace {

// The VDOC_* variables of the last run a hook recorded in path.
std::map<std::string, std::string> last_run(const std::string& path) {
  // Each run of the hook writes a line "run" and then its variables, so clearing the map at that
  // line leaves only the last run's set: "run", "VDOC_A=1", "run", "VDOC_B=2" gives just VDOC_B. A
  // file that cannot be opened gives an empty map.
  std::ifstream in(path);
  std::map<std::string, std::string> vars;
  for (std::string line; std::getline(in, line);) {
    if (line == "run") vars.clear();
    // The split is at the first '=', so a value that holds '=' itself stays whole; a line without
    // one stores nothing.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return vars;
}

// One code set in an otherwise default supplemental report. The log line is matched as a whole
// line start up to ": at tow", so it must hold the complete text.
struct LabelCase {
  const char* name;
  void (*set)(Supplemental&);
  const char* log_line;  // the log keeps its own text
};

// The last two cases use the same unnamed code, 0x4F, because the log spells unknown codes in two
// ways: decimal for the receiver mode (?79?) and hexadecimal for the discipline state (?4F?).
const LabelCase label_cases[] = {
    {"DisciplineModeRecovery", [](Supplemental& s) { s.disc_mode = 4; }, "#! new discipline mode: Recovery mode"},
    {"ActivityRecovery", [](Supplemental& s) { s.disc_activity = 8; }, "#! new discipline state: Recovery"},
    {"GpsChosenSat", [](Supplemental& s) { s.gps_status = 12; }, "#! new gps status: chosen sat unusable"},
    {"UnknownMode", [](Supplemental& s) { s.rcvr_mode = 0x4F; }, "#! new reciever mode: ?79?"},
    {"UnknownActivity", [](Supplemental& s) { s.disc_activity = 0x4F; }, "#! new discipline state: ?4F?"},
};

class StateLabels : public testing::TestWithParam<LabelCase> {};

}  // namespace

TEST_P(StateLabels, TheHookJsonMetricsAndServiceStatusNameACodeAlike) {
  const LabelCase& c = GetParam();
  const std::string dir = std::filesystem::current_path().string();
  const std::string hook = dir + "/hook";
  // The braces put the marker line and the variables through one redirection, and ">>" keeps the
  // earlier runs, which last_run then skips.
  std::ofstream(hook) << "#!/bin/sh\n{ echo run; env | grep '^VDOC_'; } >> \"" << dir << "/runs\"\n";
  // The script is started as a program, so it needs its execute permission before the events
  // start.
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  options.hook_program = hook;
  prepare_program();
  log_open();
  std::string error;
  ASSERT_TRUE(hook_events_start(error)) << error;
  start_status_snapshots();
  // A default report goes first and the changed one second, a second of tow later, so that the
  // code arrives as a change, which is what the log's "new ..." lines tell of.
  Supplemental changed;
  c.set(changed);
  Primary later;
  later.tow += 1;
  run_main_loop(
      concat({sync_end, primary(Primary{}), supplemental(Supplemental{}), primary(later), supplemental(changed)}));
  // The runs file is read only after the hook has been stopped; read earlier, it could lack the
  // last run.
  hook_stop(std::chrono::seconds(20));

  const std::map<std::string, std::string> hook_vars = last_run(dir + "/runs");
  const auto snapshot = latest_status();
  ASSERT_TRUE(snapshot);
  const json status = json::parse(status_json_text(snapshot.get(), 0, 0))["status"];
  const Metrics metrics = parse_metrics(status_metrics_text(snapshot.get(), status_labels(), {1, 1, 0, 1}));
  // The hook's variable and the JSON field differ in more than case for the discipline activity,
  // hence the pairs. The field is also the metric's name once "vdoc_" is put before it.
  const std::pair<const char*, const char*> fields[] = {{"VDOC_RECEIVER_MODE", "receiver_mode"},
                                                        {"VDOC_GPS_STATUS", "gps_status"},
                                                        {"VDOC_DISCIPLINE_MODE", "discipline_mode"},
                                                        {"VDOC_DISCIPLINE_STATE", "discipline_activity"}};
  for (const auto& [var, field] : fields) {
    // The JSON text is the reference for the hook, while the metric is found by the JSON's machine
    // name, whose series must read 1. A variable the hook never got compares as "(unset)" and
    // fails with a readable message instead of throwing from at().
    const std::string text = status[field]["text"];
    EXPECT_EQ(hook_vars.count(var) ? hook_vars.at(var) : "(unset)", text) << var;
    const std::string name = status[field]["name"];
    EXPECT_EQ(metrics.value(std::string("vdoc_") + field, {{"state", name}}), 1.0) << field;
  }
  const std::string activity = status["discipline_activity"]["text"], mode = status["discipline_mode"]["text"],
                    gps = status["gps_status"]["text"];
  EXPECT_EQ(lock_state_text(), activity + ", " + mode + "; GPS: " + gps);
  const std::string log = log_text();
  // The leading newline ties the text to the start of a log line.
  EXPECT_NE(log.find(std::string("\n") + c.log_line + ": at tow"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Codes, StateLabels, testing::ValuesIn(label_cases),
                         [](const testing::TestParamInfo<LabelCase>& i) { return i.param.name; });

// Machine names label metric series and JSON fields: within a field each is
// its own, and they are snake_case.
TEST(StateNames, MachineNamesAreDistinctSnakeCase) {
  // Words of lower-case letters and digits joined by single underscores, the first starting with a
  // letter: "code_fa" matches, "a__b" and "_a" do not.
  const std::regex snake("[a-z][a-z0-9]*(_[a-z0-9]+)*");
  const auto check = [&](const std::vector<std::string>& names) {
    // A set drops duplicates, so equal sizes mean that no name occurs twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& n : names) EXPECT_TRUE(std::regex_match(n, snake)) << n;
  };
  for (const CodeTable* t : {&rcvr_mode_texts, &disc_mode_texts, &gps_status_texts, &disc_activity_texts}) {
    std::vector<std::string> names;
    for (const CodeText& e : t->rows) names.push_back(e.name);
    // The name given for 0xFE joins the table's own, so it too must be snake_case and differ from
    // each of them.
    names.push_back(code_name(*t, 0xFE));
    check(names);
  }
  // The survey bit is kept apart from the alarm lines, so it is put in by hand. Critical and minor
  // names are checked as two lists: a name may not repeat within one, but could occur in both.
  std::vector<std::string> critical, minor{minor_survey_bit.name};
  for (const AlarmLine& l : critical_alarm_lines) critical.push_back(l.first.name);
  for (const AlarmLine& l : minor_alarm_lines) {
    minor.push_back(l.first.name);
    // A line without a second alarm has a zero bit there, and its name is not collected.
    if (l.second.bit) minor.push_back(l.second.name);
  }
  check(critical);
  check(minor);
}
