// The start-up requests and the query cycle, through the main loop.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/main_loop.h"
#include "core/options.h"
#include "serial/com.h"
#include "state/run_switches.h"
#include "support/harness.h"
#include "tsip/query_cycle.h"
#include "tsip/reader.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Runs the main loop on made-up input and compares the bytes the program sends with the expected
// requests. Input that stops after the synchronisation yields the start-up list alone: a common
// part, then requests that depend on the options. For the query cycle, timing reports follow, the
// start-up part is stripped from the output, and the difference between runs of n - 1 and n
// reports is what report n triggered.
const Bytes sync_end{0x10, 0x03};  // what the start-up synchronisation eats

Bytes req(uint8_t id, std::initializer_list<uint8_t> payload = {}) { return frame(id, Payload().raw(payload)); }

// Items 1 to 15 of the start-up list, sent whatever the options.
const Bytes common_startup = concat({
    frame(0x8E, Payload().u8(0xA5).u16(0x0055).u16(0x0000)),
    req(0x35, {0x13, 0x03, 0x01, 0x08}),
    req(0x8E, {0xAB}),
    req(0x1C, {0x01}),
    req(0x1C, {0x03}),
    req(0x26),
    req(0x27),
    req(0x3A, {0x00}),
    req(0x3C, {0x00}),
    req(0x3B, {0x00}),
    req(0x70),
    req(0x1F),
    req(0x8E, {0x41}),
    req(0x8E, {0x42}),
    req(0x8E, {0xA2}),
});

// A bare 4A asks for the PPS settings; the same code with data behind it sets them. This list is
// also the prefix that sent_during checks and removes.
const Bytes startup_without_options = concat({common_startup, req(0x8E, {0x4A})});

Bytes startup_with(std::initializer_list<const char*> args) {
  for (const char* a : args) EXPECT_EQ(parse_option(a), 0) << a;
  run_switches = run_switches_from(options);  // as the start-up takes them
  prepare_program();
  return run_main_loop(sync_end);
}

// A plausible primary timing report, and one its decoder must drop (month 13).
Bytes primary_timing(uint32_t tow, uint8_t month = 6) {
  // Only the seconds follow tow, the clock fields are otherwise fixed: 100001 gives 12:00:41 on 15
  // June 2024.
  return frame(0x8F,
               Payload().u8(0xAB).u32(tow).u16(2300).u16(18).u8(0x03).u8(tow % 60).u8(0).u8(12).u8(15).u8(month).u16(2024));
}
const Bytes dropped_primary_timing = primary_timing(1000, 13);

// What the program sends while reading n primary timing reports, every
// third one malformed, after its start-up requests.
Bytes sent_during(int n) {
  Bytes input = sync_end;
  for (int i = 1; i <= n; ++i) {
    const Bytes p = i % 3 == 0 ? dropped_primary_timing : primary_timing(static_cast<uint32_t>(100000 + i));
    input.insert(input.end(), p.begin(), p.end());
  }
  tsip_state.query_step = 0;
  tsip_state.pkt_flags = 0;
  serial_state.com_input_ended = false;
  Bytes out = run_main_loop(input);
  const auto start = static_cast<long>(startup_without_options.size());
  EXPECT_TRUE(out.size() >= startup_without_options.size() &&
              std::equal(out.begin(), out.begin() + start, startup_without_options.begin()));
  out.erase(out.begin(), out.begin() + std::min(start, static_cast<long>(out.size())));
  return out;
}

}  // namespace

TEST(StartupRequests, NoOptionsAsksForThePpsSettings) {
  EXPECT_EQ(startup_with({}), startup_without_options);
}

TEST(StartupRequests, UtcAndSurveyComeLast) {
  EXPECT_EQ(startup_with({"/u", "/s=500"}),
            concat({common_startup, req(0x8E, {0x4A}), req(0x8E, {0xA2, 0x03}),
                    frame(0x8E, Payload().raw({0xA9, 0x01, 0x01}).u32(500).u32(0)), req(0x8E, {0xA6, 0x00})}));
}

TEST(StartupRequests, CableDelaySendsThePpsSettingsInsteadOfAskingForThem) {
  // The option is in nanoseconds and the packet in seconds, so 50 is sent as 5e-08.
  EXPECT_EQ(startup_with({"/c=50"}),
            concat({common_startup, frame(0x8E, Payload().raw({0x4A, 0x01, 0x00, 0x00}).dbl(5e-08).single(300.0f))}));
}

TEST(StartupRequests, GpsTimeAndOscillatorEdge) {
  // Without /c the delay keeps its default of about 77 ns. GPS time is sent as A2 00, where /u
  // sends A2 03.
  EXPECT_EQ(startup_with({"/g", "/^", "/-"}),
            concat({common_startup, frame(0x8E, Payload().raw({0x4A, 0x01, 0x00, 0x01}).dbl(7.703472522287884e-08).single(300.0f)),
                    req(0x8E, {0xA2, 0x00}), req(0x8E, {0xA1, 0x01})}));
}

TEST(QueryCycle, EachPrimaryTimingReportSendsTheNextStep) {
  prepare_program();
  // The output of step k is what k reports send beyond what k - 1 send.
  std::vector<Bytes> total;
  for (int n = 0; n <= 51; ++n) {
    total.push_back(sent_during(n));
    ASSERT_EQ(tsip_state.query_step, n % 25) << n;
  }
  auto step = [&](int k) {
    const Bytes& before = total[k - 1];
    const Bytes& after = total[k];
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "step " << k;
    return Bytes(after.begin() + static_cast<long>(before.size()), after.end());
  };
  const Bytes expected[26] = {
      {},
      req(0x35),
      req(0x29),
      req(0x8E, {0x41}),
      req(0x37),
      req(0x1F),
      req(0x27),
      req(0x3B, {0x00}),
      req(0x3C, {0x00}),
      req(0x3F, {0x11}),
      req(0x24),
      req(0x70),
      req(0x8E, {0x42}),
      req(0x8E, {0x4A}),
      req(0x8E, {0xA0}),
      req(0x8E, {0xA1}),
      req(0x8E, {0xA2}),
      req(0x8E, {0xA5}),
      req(0x8E, {0xA9}),
      req(0x3A, {0x00}),
      concat({req(0x8E, {0xA8, 0}), req(0x8E, {0xA8, 1}), req(0x8E, {0xA8, 2}), req(0x8E, {0xA8, 3})}),
      concat({req(0x39, {0x03, 0x00}), req(0x39, {0x06, 0x00})}),
      req(0xBB, {0x00}),
      req(0x8E, {0x15}),
      {},  // 24th: nothing
      {},  // 25th: wraps, nothing
  };
  for (int k = 1; k <= 25; ++k) EXPECT_EQ(step(k), expected[k]) << "report " << k;
  // The 26th and the 51st start the rotation again.
  for (int k = 26; k <= 51; ++k) EXPECT_EQ(step(k), expected[(k - 1) % 25 + 1]) << "report " << k;
}
