// What a simulated run is told: seed, start time, pace, the receiver's
// power-up survey and warm-up, and faults on request. Shared by tbsim's
// command line and vdoc's /y=sim:NAME=VALUE:... device name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vdoc::sim {

enum class FaultKind : uint8_t {
  CORRUPT,   // one byte of the second's reports altered
  DROP,      // one byte of the second's reports lost
  GARBAGE,   // random bytes between the timing reports
  UNKNOWN,   // a packet no receiver document lists
  TRUNCATE,  // the supplemental timing report ends early
  OVERLONG,  // the supplemental timing report carries extra bytes
  NANS,      // the measurements of the supplemental report are not numbers
  SILENCE,   // nothing at all for a while, answers included
  LEAP,      // a leap second at the end of the minute, announced by its alarm
  UTC,       // the UTC offset changes by one second without a leap second
  ALARMS,    // the antenna opens: satellites lost, holdover, recovery
  CRITICAL,  // a critical alarm (oscillator) for a while
};

// A fault at run second `at` (seconds since the model started), repeated
// every `every` seconds when not 0, each time lasting `length` seconds.
struct Fault {
  FaultKind kind;
  uint32_t at = 60;
  uint32_t every = 0;
  uint32_t length = 1;
};

// A step of the ambient temperature at run second `at`; the board follows
// it with its thermal lag.
struct TempStep {
  uint32_t at = 0;
  double degrees = 0;
};

struct Settings {
  uint64_t seed = 1;
  int64_t start = 0;            // UTC of the first second, s since 1970; 0: the host clock
  double speed = 1.0;           // simulated seconds per real second in live runs; 0 unpaced
  uint32_t survey_length = 2000;  // fixes of the power-up self-survey
  uint32_t warmup = 300;        // s of oscillator warm-up from cold
  std::vector<Fault> faults;
  double ahead = 0;             // s the receiver's clock runs ahead of the host's (live runs at speed 1)
  double aging = 0.02;      // ppb per day, the free oscillator's drift
  double tempco = 0.05;     // ppb per degree C of the board
  double tempswing = 0.8;   // degrees C, amplitude of the ambient's daily swing
  std::vector<TempStep> temp_steps;
};

// Where a live run at speed 1 begins: the first simulated second (UTC, s
// since 1970) and how long after the host time wall_us (us since 1970) it
// starts, so that each report names the second that has just begun on the
// receiver's clock.
struct FirstSecond {
  int64_t start;    // s
  int64_t wait_us;  // us
};
FirstSecond first_second(const Settings& s, int64_t wall_us);

// Applies one NAME=VALUE setting; false (with error filled) when the name
// is unknown or the value does not read.
bool apply_setting(Settings& s, const std::string& name, const std::string& value, std::string& error);

// Applies NAME=VALUE settings separated by `separator`.
bool apply_settings(Settings& s, const std::string& text, char separator, std::string& error);

// A comma-separated list of DEGREES@AT ambient temperature steps.
bool parse_temp_steps(const std::string& list, std::vector<TempStep>& steps, std::string& error);

// A comma-separated list of KIND[@AT][+LENGTH][/EVERY]; "all" stands for a
// mix of every kind, spread over the run.
bool parse_faults(const std::string& list, std::vector<Fault>& faults, std::string& error);

// True while the fault is in effect at run second t.
bool fault_active(const Fault& f, uint64_t t);
// True at the run seconds where the fault begins.
bool fault_starts(const Fault& f, uint64_t t);

const char* fault_name(FaultKind kind);

// Usage lines describing the settings and the fault kinds.
extern const char settings_help[];

}  // namespace vdoc::sim
