// tbsim: a simulated GPS-disciplined oscillator on a pseudo-terminal. It
// prints the slave device's path on its first line of output and speaks
// the receiver's side of TSIP there until it is stopped (Ctrl-C), or for
// --seconds simulated seconds.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/pty_link.h"
#include "sim/receiver.h"

using namespace vdoc;

namespace {

// Runs a simulated receiver on a pseudo-terminal and carries bytes between the two. Arguments are
// gathered in a Run, the terminal is opened and its path printed, and then the model is started.
// Each pass of the main loop sends what the model has queued, then either ticks it by one
// simulated second if that is due or waits for commands until it is. The model is used from this
// one thread; the break handlers are given just the stop flag.
struct Run {
  sim::Settings settings;
  uint64_t seconds = 0;  // 0: until stopped
  bool trace = false;
  std::string link;
};

void usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: tbsim [--NAME=VALUE]... [--seconds=N] [--link=PATH] [--trace]\n"
               "A simulated GPS-disciplined oscillator speaking TSIP on a pseudo-terminal.\n"
               "The first line printed is the serial device to open (vdoc /y=DEVICE).\n"
               "\n"
               "Settings:\n%s"
               "  seconds=N     stop after N simulated seconds (default: run until Ctrl-C)\n"
               "  link=PATH     also make PATH a symbolic link to the device\n"
               "  trace         print each command heard on standard error\n"
               "\n"
               "Example: tbsim --seed=7 --survey=60 --faults=silence@120+5,leap@300\n",
               sim::settings_help);
}

// Applies --NAME=VALUE (or NAME=VALUE); false with a message when it is not understood.
bool parse_argument(Run& run, const char* arg, std::string& error) {
  std::string a = arg;
  if (a.rfind("--", 0) == 0) a = a.substr(2);
  if (a == "trace") {
    run.trace = true;
    return true;
  }
  // The first = splits the argument, so a value may itself contain one.
  const size_t eq = a.find('=');
  if (eq == std::string::npos) {
    error = std::string("'") + arg + "' needs a value (--NAME=VALUE)";
    return false;
  }
  const std::string name = a.substr(0, eq), value = a.substr(eq + 1);
  if (name == "seconds") {
    char* end = nullptr;
    run.seconds = std::strtoull(value.c_str(), &end, 10);
    // strtoull takes a leading minus and wraps the number round, so -1 would turn into a huge run
    // length if it were not refused here.
    if (value.empty() || *end != 0 || value[0] == '-') {
      error = "bad value '" + value + "' for seconds";
      return false;
    }
    return true;
  }
  if (name == "link") {
    run.link = value;
    return !value.empty();
  }
  return sim::apply_setting(run.settings, name, value, error);
}

void trace_new(const sim::Receiver& model, size_t& seen) {
  for (; seen < model.heard.size(); ++seen) {
    const sim::Heard& h = model.heard[seen];
    std::fprintf(stderr, "heard %llu %02X", static_cast<unsigned long long>(h.second), h.packet.id);
    size_t i = 0;
    // For id 8E the first body byte is joined to the id: a body of 41 00 prints as 8E-41 00.
    if (h.packet.id == 0x8E && !h.packet.body.empty()) std::fprintf(stderr, "-%02X", h.packet.body[i++]);
    for (; i < h.packet.body.size(); ++i) std::fprintf(stderr, " %02X", h.packet.body[i]);
    std::fprintf(stderr, "%s\n", h.refused ? " refused" : "");
  }
  // The model keeps only its latest commands.
  if (seen > model.heard.size()) seen = model.heard.size();
}

int64_t wall_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      usage(stdout);
      return 0;
    }
    std::string error;
    if (!parse_argument(run, argv[i], error)) {
      std::fprintf(stderr, "tbsim: %s\n\n", error.c_str());
      usage(stderr);
      return 2;
    }
  }

  PtyLink link;
  std::string error;
  if (!pty_open(link, error) || (!run.link.empty() && !pty_make_link(link, run.link, error))) {
    std::fprintf(stderr, "tbsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", link.slave.c_str());
  // Output to a pipe is held in a buffer, so without the flush a program waiting there for the
  // device path would get nothing while the loop runs.
  std::fflush(stdout);

  std::atomic<bool> stop{false};
  install_break_handlers(&stop);

  sim::Receiver model;
  const sim::FirstSecond first = sim::first_second(run.settings, wall_us());
  sim::receiver_init(model, run.settings, first.start);
  using Clock = std::chrono::steady_clock;
  // Speed 2 gives half a second between ticks. Speed 0 gives no pause at all, and the test also
  // avoids dividing by zero.
  const auto interval = run.settings.speed > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(1.0 / run.settings.speed))
                                               : Clock::duration::zero();
  // In real time the reports go out just after each whole second of the
  // receiver's clock; at any other pace they start at once.
  auto next_tick = Clock::now() + std::chrono::microseconds(run.settings.speed == 1.0 ? first.wait_us : 0);
  size_t traced = 0;
  uint8_t buf[512];

  // Output still queued keeps the loop going after the last tick, so the reports of second N are
  // sent before it ends.
  while (!stop.load() && (run.seconds == 0 || model.ticks < run.seconds || !model.out.empty())) {
    if (!model.out.empty()) {
      if (!pty_write(link, model.out.data(), model.out.size())) break;
      model.out.clear();
    }
    const auto now = Clock::now();
    if ((run.seconds == 0 || model.ticks < run.seconds) && now >= next_tick) {
      sim::receiver_tick(model);
      // The next tick is counted from when this one was due, not from now, so small delays do not
      // add up. When more than 5 intervals late it starts afresh from now: at speed 1, a lag of 3
      // s is caught up by quick ticks, a lag of 6 s is dropped.
      next_tick = now - next_tick > 5 * interval ? now + interval : next_tick + interval;
      continue;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now).count();
    // The wait runs to the next tick but for at most a second, so that a stop request is noticed
    // even at a slow speed. A tick already overdue gives a wait of 0.
    const long n = pty_read(link, buf, sizeof buf, static_cast<int>(wait < 0 ? 0 : wait > 1000 ? 1000 : wait));
    if (n == PTY_FAILED) break;
    if (n > 0) {
      sim::receiver_receive(model, buf, static_cast<size_t>(n));
      if (run.trace) trace_new(model, traced);
    }
  }
  std::fprintf(stderr, "tbsim: %llu seconds, %llu commands, %llu refused\n",
               static_cast<unsigned long long>(model.ticks), static_cast<unsigned long long>(model.commands),
               static_cast<unsigned long long>(model.refused));
  // With a link name set, this point is reached only after pty_make_link succeeded, so the path
  // removed is the link made above.
  if (!run.link.empty()) std::remove(run.link.c_str());
  pty_close(link);
  return 0;
}
