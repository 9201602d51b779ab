// The receive ring never loses a byte: a capture replayed far faster than it
// is consumed arrives whole, and the /w capture holds exactly what came in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "serial/capture.h"
#include "serial/com.h"
#include "state/options.h"
#include "support/harness.h"
#include "support/pty_pair.h"

using namespace vdoc;
using namespace vdoc::test;

TEST(ComRing, AFullRingLosesNothingAndTheCaptureIsExact) {
  const std::string dir = testing::TempDir() + "/vdoc_ring_full";
  std::filesystem::create_directories(dir);
  // 73 rings full.
  const Bytes input = concat({pattern(300000), frame(0x99, Bytes{})});
  {
    std::ofstream f(dir + "/input.bin", std::ios::binary);
    f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  options.device_path = dir + "/input.bin";
  options.capture_path = dir + "/capture.bin";
  options.batch = true;  // read as fast as the file gives
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  ASSERT_TRUE(capture_open(error)) << error;
  com_set_tap(capture_write);
  com_open();

  Bytes got;
  while (got.size() < input.size()) {
    // A slow consumer: the ring is full each time it comes back.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Bytes more = take_received(std::min<size_t>(50000, input.size() - got.size()));
    if (more.empty()) break;
    got.insert(got.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(take_received(1).empty());  // the end of the input, not another byte
  com_close();
  capture_close();

  EXPECT_EQ(got, input);
  EXPECT_EQ(counters.com_errors, 0u);
  EXPECT_EQ(read_file(dir + "/capture.bin"), input);
  EXPECT_EQ(counters.capture_write_errors, 0u);
  std::filesystem::remove_all(dir);
}
