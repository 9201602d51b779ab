// A capture replayed as serial input hands out every byte as the file holds
// it; a packet the end of the file cuts off is the framer's to drop.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/replay_device.h"
#include "support/tsip_bytes.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

Bytes replay(const Bytes& file, bool paced) {
  // Tests run side by side: a file of this test's own.
  const std::string path =
      testing::TempDir() + "/replay_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  ReplayDevice device(path, paced);
  std::string error;
  EXPECT_TRUE(device.open(error)) << error;
  Bytes got;
  uint8_t buf[512];
  for (long n; (n = device.read(buf, sizeof buf, 200)) != SERIAL_END;) {
    EXPECT_GE(n, 0);
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

}  // namespace

TEST(ReplayDevice, EveryByteGoesAsTheFileHoldsIt) {
  const Bytes whole = concat({Bytes{0x44, 0x10, 0x03}, frame(0x8F, Payload().u8(0xAB).u8(0x10).u8(0x03).u16(7)),
                              frame(0x47, Payload().u8(0))});
  const struct {
    const char* what;
    Bytes tail;
  } cuts[] = {
      {"inside the payload", Bytes{0x10, 0x8F, 0xAC, 0x01, 0x10, 0x10}},
      {"after an escaped DLE", Bytes{0x10, 0x8F, 0x10, 0x10}},
      {"a lone DLE", Bytes{0x10}},
  };
  for (bool paced : {false, true}) {
    EXPECT_EQ(replay(whole, paced), whole) << "paced " << paced;
    for (const auto& c : cuts) {
      const Bytes file = concat({whole, c.tail});
      EXPECT_EQ(replay(file, paced), file) << c.what << ", paced " << paced;
    }
  }
}

TEST(ReplayDevice, BytesThatAreNoPacketStillGoThrough) {
  // Noise after the last packet, and a start without an end so long that it
  // cannot be a packet, are handed out as they are.
  const Bytes packet = frame(0x47, Payload().u8(0));
  const Bytes noise{0x55, 0x0A};
  EXPECT_EQ(replay(concat({packet, noise}), false), concat({packet, noise}));
  Bytes endless{0x10, 0x8F};
  endless.resize(5000, 0x42);
  const Bytes got = replay(concat({packet, endless}), false);
  EXPECT_GE(got.size(), packet.size() + 2048);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(packet.size())), packet);
}
