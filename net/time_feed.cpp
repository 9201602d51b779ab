#include "net/time_feed.h"

#include <memory>

#include "net/chrony_sock.h"
#include "net/ntp_shm.h"
#include "net/time_sample.h"
#include "platform/events.h"

namespace vdoc {

namespace {

struct Feed {
  TimeFeedTarget target;
  ChronySock sock;
  NtpShm shm;
  bool failing = false;  // the last send failed; said once until it works again
};

std::vector<std::unique_ptr<Feed>> feeds;
uint32_t last_tow = UINT32_MAX;  // of the last report sampled
uint16_t last_week = 0;
uint64_t samples = 0, failures = 0;

std::string target_name(const TimeFeedTarget& t) {
  return t.kind == TimeFeedTarget::SOCK ? "sock:" + t.path : "shm:" + std::to_string(t.unit);
}

void send(Feed& f, const TimeSample& sample) {
  std::string why;
  bool ok = true;
  if (f.target.kind == TimeFeedTarget::SOCK)
    ok = chrony_sock_send(f.sock, sample, why);
  else
    ntp_shm_write(f.shm, sample);
  if (!ok) {
    ++failures;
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
    auto f = std::make_unique<Feed>();
    std::string why;
    bool ok = parse_time_feed_target(text, f->target, why);
    if (ok && f->target.kind == TimeFeedTarget::SOCK) ok = chrony_sock_open(f->sock, f->target.path, why);
    if (ok && f->target.kind == TimeFeedTarget::SHM) ok = ntp_shm_open(f->shm, f->target.unit, why);
    if (!ok) {
      error = "/k=" + text + ": " + why;
      chrony_sock_close(f->sock);
      time_feed_stop();
      return false;
    }
    feeds.push_back(std::move(f));
  }
  return true;
}

void time_feed_report(const RcvrStatus& r, int64_t receive_ns) {
  if (feeds.empty()) return;
  // The same second again is a report the decoder dropped.
  if (r.tow == last_tow && r.week == last_week) return;
  last_tow = r.tow;
  last_week = r.week;
  for (auto& f : feeds) {
    TimeSample sample;
    if (!time_sample_of_report(r, receive_ns, f->target.delay_ns, sample)) return;
    send(*f, sample);
  }
  ++samples;
}

uint64_t time_feed_samples() { return samples; }
uint64_t time_feed_failures() { return failures; }

void time_feed_stop() {
  for (auto& f : feeds) {
    chrony_sock_close(f->sock);
    ntp_shm_close(f->shm);
  }
  feeds.clear();
  last_tow = UINT32_MAX;
  last_week = 0;
  samples = failures = 0;
}

}  // namespace vdoc
