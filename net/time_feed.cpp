/*
 * Keeps the opened time targets in the shared time_feed state and passes them the time of each new
 * report. time_feed_start() fills the list, and time_feed_report() builds a sample for each
 * target, since each has its own delay, and sends it over a socket or shared memory.
 * time_feed_stop() closes the targets and resets the state.
 */
#include "net/time_feed.h"

#include "net/chrony_sock.h"
#include "net/ntp_shm.h"
#include "net/time_sample.h"
#include "platform/events.h"
#include "state/time_feed_state.h"

namespace vdoc {

namespace {

std::string target_name(const TimeFeedTarget& t) {
  return t.kind == TimeFeedTarget::SOCK ? "sock:" + t.path : "shm:" + std::to_string(t.unit);
}

void send(TimeFeed& f, const TimeSample& sample) {
  std::string why;
  bool ok = true;
  if (f.target.kind == TimeFeedTarget::SOCK)
    ok = chrony_sock_send(f.sock, sample, why);
  else
    ntp_shm_write(f.shm, sample);
  // Only a socket send can fail here. Each failure is counted, but an event line appears only when
  // the target's state changes, so a daemon that stays down does not fill the log.
  if (!ok) {
    ++time_feed.failures;
    if (!f.failing) event_line("time feed %s: %s; samples are dropped until it is", target_name(f.target).c_str(), why.c_str());
  } else if (f.failing) {
    event_line("time feed %s: samples taken again", target_name(f.target).c_str());
  }
  f.failing = !ok;
}

}  // namespace

bool time_feed_start(const std::vector<std::string>& targets, std::string& error) {
  time_feed_stop();
  for (const std::string& text : targets) {
    TimeFeed f;
    std::string why;
    bool ok = parse_time_feed_target(text, f.target, why);
    if (ok && f.target.kind == TimeFeedTarget::SOCK) ok = chrony_sock_open(f.sock, f.target.path, why);
    if (ok && f.target.kind == TimeFeedTarget::SHM) ok = ntp_shm_open(f.shm, f.target.unit, why);
    if (!ok) {
      error = "/k=" + text + ": " + why;
      // This feed is not in the list yet, so time_feed_stop() would not reach its socket.
      chrony_sock_close(f.sock);
      time_feed_stop();
      return false;
    }
    time_feed.feeds.push_back(std::move(f));
  }
  return true;
}

void time_feed_report(const RcvrStatus& r, int64_t receive_ns) {
  if (time_feed.feeds.empty()) return;
  // The same second again is a report the decoder dropped.
  if (r.tow == time_feed.last_tow && r.week == time_feed.last_week) return;
  // Remembered before the sample is built, so a second that yields no sample is not tried again
  // when repeated.
  time_feed.last_tow = r.tow;
  time_feed.last_week = r.week;
  for (TimeFeed& f : time_feed.feeds) {
    TimeSample sample;
    // A refusal depends on the report and its receive time, not on the target's delay, so the
    // first one holds for all targets.
    if (!time_sample_of_report(r, receive_ns, f.target.delay_ns, sample)) return;
    send(f, sample);
  }
  // Goes up once per report, however many targets there are.
  ++time_feed.samples;
}

uint64_t time_feed_samples() { return time_feed.samples; }
uint64_t time_feed_failures() { return time_feed.failures; }

void time_feed_stop() {
  for (TimeFeed& f : time_feed.feeds) {
    chrony_sock_close(f.sock);
    ntp_shm_close(f.shm);
  }
  // Also clears the counters and the last second seen, so a restart begins afresh.
  time_feed = TimeFeedState{};
}

}  // namespace vdoc
