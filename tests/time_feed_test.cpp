// The time fed to chrony and ntpd: which reports make a sample and what it
// says, the /k settings, the SOCK datagram and the shared-memory segment as
// the daemons read them, and the samples of a run of the main loop.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/options.h"
#include "core/program_state.h"
#include "net/chrony_sock.h"
#include "net/ntp_shm.h"
#include "net/time_feed.h"
#include "net/time_sample.h"
#include "state/rcvr_status.h"
#include "support/harness.h"
#include "support/time_daemons.h"
#include "support/timing_reports.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr int64_t NS = 1000000000;
constexpr int64_t JUNE_20_2015_NOON = 1434801600;  // UTC, s since 1970

// 2015-06-20 12:00:00 as a receiver reports it, GPS time 16 s ahead of UTC.
RcvrStatus noon_report() {
  // The date is a Saturday, so the time of week is 6 * 86400 + 12 * 3600 = 561600 s. Week 1849
  // counts from 6 January 1980 and starts on Sunday, 14 June 2015.
  RcvrStatus r;
  r.tow = 561600;
  r.week = 1849;
  r.utc_offset = 16;
  r.hours = 12;
  r.day = 20;
  r.month = 6;
  r.year = 2015;
  return r;
}

// A datagram socket bound at path, as chronyd makes it for refclock SOCK.
int bind_datagram(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is never written, so the path stays terminated; a
  // longer path would be cut short.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  // A socket file left from before would make bind() fail, so it is removed first.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// chronyd's sample datagram, as it reads it.
struct SockDatagram {
  // The fields follow each other without padding on a 64-bit system: 16 bytes of timeval, 8 of
  // double and four ints make the 40 bytes checked below.
  timeval tv;
  double offset;
  int pulse, leap, pad, magic;
};

// Takes what is queued and returns without waiting, so an empty result means that nothing had been
// sent by now. A datagram shorter than the structure ends the loop and is not counted.
std::vector<SockDatagram> received(int fd) {
  std::vector<SockDatagram> got;
  SockDatagram d;
  while (recv(fd, &d, sizeof d, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof d)) got.push_back(d);
  return got;
}

// The true time a datagram carries: its system time plus its offset, s.
double true_time(const SockDatagram& d) { return static_cast<double>(d.tv.tv_sec) + d.tv.tv_usec * 1e-6 + d.offset; }

}  // namespace

TEST(TimeSample, ReportsMakeSamplesOnlyWithAValidUtcTime) {
  struct Case {
    const char* what;
    uint8_t flags;
    int16_t utc_offset;
    uint8_t seconds;
    uint16_t minor_alarms;
    int64_t receive_ns;
    bool sample;
    int64_t utc_s;
    int leap;
  };
  // The report is received 2.025 s after noon by the system clock, so a system time mixed up with
  // the reported time would be noticed.
  const int64_t now = (JUNE_20_2015_NOON + 2) * NS + 25000000;
  // GPS time is ahead, so noon less 16 s gives 11:59:44 UTC. An offset of -32768 means not yet
  // received: a GPS time cannot be converted without it and is refused, while a time already in
  // UTC does not need it. The flags 0x05, 0x09 and 0x11 each add one reason for refusal to 0x01,
  // the flag for UTC.
  const Case cases[] = {
      {"GPS time less the UTC offset", 0x00, 16, 0, 0, now, true, JUNE_20_2015_NOON - 16, TIME_LEAP_NONE},
      {"UTC time as it is", 0x01, 16, 0, 0, now, true, JUNE_20_2015_NOON, TIME_LEAP_NONE},
      {"UTC time before its offset is known", 0x01, -32768, 7, 0, now, true, JUNE_20_2015_NOON + 7, TIME_LEAP_NONE},
      {"a leap second pending", 0x01, 16, 0, MINOR_ALARM_LEAP_PENDING, now, true, JUNE_20_2015_NOON, TIME_LEAP_INSERT},
      {"no time", 0x05, 16, 0, 0, now, false, 0, 0},
      {"no UTC offset", 0x09, 16, 0, 0, now, false, 0, 0},
      {"a time the user set", 0x11, 16, 0, 0, now, false, 0, 0},
      {"GPS time, offset not yet received", 0x00, -32768, 0, 0, now, false, 0, 0},
      {"the inserted second 60", 0x01, 16, 60, MINOR_ALARM_LEAP_PENDING, now, false, 0, 0},
      {"no receive time", 0x01, 16, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    RcvrStatus r = noon_report();
    r.timing_flags = c.flags;
    r.utc_offset = c.utc_offset;
    r.seconds = c.seconds;
    r.minor_alarms = c.minor_alarms;
    TimeSample s;
    ASSERT_EQ(time_sample_of_report(r, c.receive_ns, 3000000, s), c.sample) << c.what;
    // A refused report promises nothing about the sample's content, so only the refusal is
    // checked.
    if (!c.sample) continue;
    EXPECT_EQ(s.utc_ns, c.utc_s * NS) << c.what;
    EXPECT_EQ(s.system_ns, now - 3000000) << c.what << ": the serial delay comes off the receive time";
    EXPECT_EQ(s.leap, c.leap) << c.what;
  }
}

TEST(TimeSample, CalendarDaysCountFrom1970) {
  EXPECT_EQ(days_since_1970(1970, 1, 1), 0);
  EXPECT_EQ(days_since_1970(1969, 12, 31), -1);
  // To 1 January 2000 there are 30 * 365 + 7 leap days = 10957 days; January and a February of 29
  // days add 60. For 2100 it is 130 * 365 + 32 = 47482, and then only 59.
  EXPECT_EQ(days_since_1970(2000, 3, 1), 11017);  // 2000 has a 29 February
  EXPECT_EQ(days_since_1970(2100, 3, 1), 47541);  // 2100 has none
  EXPECT_EQ(days_since_1970(2015, 6, 20) * 86400 + 12 * 3600, JUNE_20_2015_NOON);
}

TEST(TimeFeedTarget, SettingsAreReadOrRefusedWithAReason) {
  struct Case {
    const char* text;
    bool ok;
    TimeFeedTarget::Kind kind = TimeFeedTarget::SOCK;
    const char* path = "";
    int unit = 0;
    int64_t delay_ns = 0;
  };
  // Only the delay ending is split off, so a path may hold colons itself. The delay is in
  // milliseconds, fractions allowed: 12.5 becomes 12500000 ns. Units run from 0 to 255, and a
  // delay must be at least 0 and below 1000.
  const Case cases[] = {
      {"sock:/run/chrony/vdoc.sock", true, TimeFeedTarget::SOCK, "/run/chrony/vdoc.sock", 0, 0},
      {"sock:/tmp/a:b.sock:delay=12.5", true, TimeFeedTarget::SOCK, "/tmp/a:b.sock", 0, 12500000},
      {"shm:0", true, TimeFeedTarget::SHM, "", 0, 0},
      {"shm:255:delay=0", true, TimeFeedTarget::SHM, "", 255, 0},
      {"shm:2:delay=999", true, TimeFeedTarget::SHM, "", 2, 999000000},
      {"sock:", false}, {"shm:", false}, {"shm:-1", false}, {"shm:256", false}, {"shm:x", false},
      {"shm:1:delay=-1", false}, {"shm:1:delay=1000", false}, {"shm:1:delay=abc", false},
      {"shm:1:delay=", false}, {"udp:127.0.0.1:123", false}, {"", false},
  };
  for (const Case& c : cases) {
    TimeFeedTarget t;
    std::string error;
    ASSERT_EQ(parse_time_feed_target(c.text, t, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      // The command line refuses the same texts: parse_option() returns the option's letter for a
      // bad setting and 0 for a good one.
      EXPECT_EQ(parse_option((std::string("/k=") + c.text).c_str()), 'k') << c.text;
      continue;
    }
    EXPECT_EQ(t.kind, c.kind) << c.text;
    EXPECT_EQ(t.path, c.path) << c.text;
    EXPECT_EQ(t.unit, c.unit) << c.text;
    EXPECT_EQ(t.delay_ns, c.delay_ns) << c.text;
  }
  // The option without a value is refused too.
  EXPECT_EQ(parse_option("/k"), 'k');
  // Each /k adds a target.
  EXPECT_EQ(parse_option("/k=shm:2"), 0);
  // The option letter may be a capital.
  EXPECT_EQ(parse_option("/K=sock:/run/vdoc.sock"), 0);
  // The list holds exactly the two accepted texts, in the order given, so the settings refused
  // above have left nothing behind.
  EXPECT_EQ(options.time_feeds, (std::vector<std::string>{"shm:2", "sock:/run/vdoc.sock"}));
}

TEST(ChronySock, OneDatagramPerSampleAsChronydReadsIt) {
  TempFolder dir;
  const std::string path = dir.path() + "/vdoc.sock";
  ChronySock sock;
  std::string error;
  // Opening succeeds although no socket exists at the path yet, so vdoc may start before the
  // daemon does.
  ASSERT_TRUE(chrony_sock_open(sock, path, error)) << error;
  TimeSample sample{(JUNE_20_2015_NOON + 1) * NS, JUNE_20_2015_NOON * NS + 700123456, TIME_LEAP_INSERT};
  // Nobody listens yet: refused with a reason, no wait.
  EXPECT_FALSE(chrony_sock_send(sock, sample, error));
  EXPECT_NE(error.find("no chronyd listens"), std::string::npos) << error;

  const int chronyd = bind_datagram(path);
  ASSERT_GE(chronyd, 0);
  // The same ChronySock delivers once the listener has appeared; it need not be opened again.
  ASSERT_TRUE(chrony_sock_send(sock, sample, error)) << error;
  const std::vector<SockDatagram> got = received(chronyd);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(sizeof(SockDatagram), 40u);
  EXPECT_EQ(got[0].magic, 0x534f434b);
  EXPECT_EQ(got[0].pulse, 0);
  EXPECT_EQ(got[0].leap, TIME_LEAP_INSERT);
  EXPECT_EQ(got[0].tv.tv_sec, JUNE_20_2015_NOON);
  // The microseconds are cut, not rounded: 700123456 ns become 700123. The offset has to be taken
  // from that cut time, 1 - 0.700123 = 0.299877; taken from the full system time it would be
  // 0.299876544, which is 456 ns off and outside the tolerance.
  EXPECT_EQ(got[0].tv.tv_usec, 700123);
  // True time minus system time at tv, to the nanosecond tv drops.
  EXPECT_NEAR(got[0].offset, 0.299877, 1e-9);
  chrony_sock_close(sock);
  close(chronyd);
}

TEST(NtpShm, SegmentIsWrittenInModeOneWithTheDaemonsPermissions) {
  // The segments have fixed keys shared by the whole machine, so without a namespace of its own
  // the test could write into those of a running daemon.
  if (!private_ipc_namespace()) GTEST_SKIP() << "no private IPC namespace here (needs root)";
  // The segment's layout as chronyd's and ntpd's SHM drivers read it.
  struct ShmTime {
    int mode, count;
    time_t clock_sec;
    int clock_usec;
    time_t receive_sec;
    int receive_usec;
    int leap, precision, nsamples, valid;
    unsigned clock_nsec, receive_nsec;
    int dummy[8];
  };
  struct Case {
    int unit;
    unsigned mode;
  };
  // Units 0 and 1 are open to their owner alone, the others to every user; both kinds are tried.
  for (const Case c : {Case{0, 0600}, Case{1, 0600}, Case{2, 0666}, Case{7, 0666}}) {
    NtpShm shm;
    std::string error;
    ASSERT_TRUE(ntp_shm_open(shm, c.unit, error)) << error;
    const TimeSample sample{(JUNE_20_2015_NOON + 1) * NS, JUNE_20_2015_NOON * NS + 700123456, TIME_LEAP_NONE};
    ntp_shm_write(shm, sample);
    ntp_shm_write(shm, sample);

    // With no creation flag shmget() only finds a segment that already exists. The key is the base
    // number plus the unit.
    const int id = shmget(0x4e545030 + c.unit, 0, 0);
    ASSERT_GE(id, 0) << c.unit;
    shmid_ds info{};
    ASSERT_EQ(shmctl(id, IPC_STAT, &info), 0);
    EXPECT_EQ(info.shm_perm.mode & 0777, c.mode) << c.unit;
    const auto* t = static_cast<const ShmTime*>(shmat(id, nullptr, SHM_RDONLY));
    // shmat() reports failure as -1, not as a null pointer.
    ASSERT_NE(t, reinterpret_cast<const ShmTime*>(-1));
    EXPECT_EQ(t->mode, 1);
    // In mode 1 a reader compares the count before and after copying and drops the copy if it
    // changed, so a write must bump it on both sides: two writes make 4.
    EXPECT_EQ(t->count, 4) << "bumped before and after each of the two writes";
    EXPECT_EQ(t->valid, 1);
    EXPECT_EQ(t->clock_sec, JUNE_20_2015_NOON + 1);
    EXPECT_EQ(t->clock_usec, 0);
    EXPECT_EQ(t->clock_nsec, 0u);
    EXPECT_EQ(t->receive_sec, JUNE_20_2015_NOON);
    // The same receive time is given twice, cut to microseconds here and with all its nanoseconds
    // in the next field.
    EXPECT_EQ(t->receive_usec, 700123);
    EXPECT_EQ(t->receive_nsec, 700123456u);
    EXPECT_EQ(t->leap, 0);
    shmdt(t);
    ntp_shm_close(shm);
    // The segment stays for the daemon.
    EXPECT_GE(shmget(0x4e545030 + c.unit, 0, 0), 0);
  }
}

TEST(TimeFeed, MainLoopSendsOneSamplePerAcceptedReportWithItsReceiveTime) {
  TempFolder dir;
  const std::string path = dir.path() + "/vdoc.sock";
  const int chronyd = bind_datagram(path);
  ASSERT_GE(chronyd, 0);
  std::string error;
  ASSERT_TRUE(time_feed_start({"sock:" + path + ":delay=20"}, error)) << error;
  prepare_program();

  // Four reports go in and two samples must come out: the one with the bad month and the one
  // without a time are dropped on the way.
  Bytes input = sync_end;
  auto add = [&](const Primary& p) {
    const Bytes b = primary(p);
    input.insert(input.end(), b.begin(), b.end());
  };
  // 2026-12-20 12:00:00 GPS, 18 s ahead of UTC: recent, so that no week
  // rollover is taken to have moved it.
  Primary p;
  p.year = 2026;
  p.month = 12;
  p.day = 20;
  p.utc_offset = 18;
  // Worked out only after the date is set, because it is derived from these fields.
  p.tow = tow_of(p);  // a Sunday: 43200 s into the week
  add(p);
  Primary implausible = p;  // dropped by its decoder: the time stays at 12:00:00
  implausible.month = 13;
  add(implausible);
  // A copy one second on with the no-time flag, 0x04, set.
  Primary no_time = p;
  no_time.tow += 1;
  no_time.seconds = 1;
  no_time.flags = 0x04;
  add(no_time);
  // Copied from p and not from no_time, so that the flag is not carried along.
  Primary next = p;
  next.tow += 2;
  next.seconds = 2;
  add(next);
  // The clock is read on both sides of the run, so each sample's receive time must fall between
  // the two. Microseconds are used because the datagram's timeval holds no finer unit.
  const int64_t before = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  run_main_loop_live(input);
  const int64_t after = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();

  const std::vector<SockDatagram> got = received(chronyd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(time_feed_samples(), 2u);
  constexpr int64_t DECEMBER_20_2026_NOON = 1797768000;
  // The reports give GPS time, so 12:00:00 becomes 11:59:42 UTC. The tolerance is a microsecond
  // because a double near 1.8e9 can only step by about 0.24 microseconds.
  EXPECT_NEAR(true_time(got[0]), DECEMBER_20_2026_NOON - 18, 1e-6);
  EXPECT_NEAR(true_time(got[1]), DECEMBER_20_2026_NOON - 18 + 2, 1e-6);
  for (const SockDatagram& d : got) {
    // Stamped when read, less the 20 ms serial delay.
    const int64_t tv_us = static_cast<int64_t>(d.tv.tv_sec) * 1000000 + d.tv.tv_usec;
    EXPECT_GE(tv_us, before - 20000);
    EXPECT_LE(tv_us, after - 20000);
  }
  time_feed_stop();
  close(chronyd);
}

TEST(TimeFeed, TheResetClosesTheTargetsAndForgetsTheCounts) {
  TempFolder dir;
  const std::string path = dir.path() + "/vdoc.sock";
  const int chronyd = bind_datagram(path);
  ASSERT_GE(chronyd, 0);
  std::string error;
  ASSERT_TRUE(time_feed_start({"sock:" + path}, error)) << error;
  RcvrStatus r = noon_report();
  // The receive time is handed in directly, so this test depends on no clock.
  time_feed_report(r, JUNE_20_2015_NOON * NS);
  EXPECT_EQ(received(chronyd).size(), 1u);
  EXPECT_EQ(time_feed_samples(), 1u);

  reset_program_state();
  EXPECT_EQ(time_feed_samples(), 0u);
  // The report moves on by a second, as the receiver's next one would, so it is not a repeat of
  // the one already sent.
  r.tow += 1;
  r.seconds = 1;
  time_feed_report(r, (JUNE_20_2015_NOON + 1) * NS);
  // The listening socket is still bound here, so a target left open would have delivered its
  // datagram.
  EXPECT_TRUE(received(chronyd).empty()) << "a target outlived the reset";
  EXPECT_EQ(time_feed_samples(), 0u);
  close(chronyd);
}
