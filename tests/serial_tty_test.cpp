// The serial driver on a real pseudo-terminal: bytes both ways, the line
// settings, exclusive use, and reconnection after the receiver went away.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/tty_device.h"
#include "serial/com.h"
#include "state/options.h"
#include "support/child_process.h"
#include "support/harness.h"
#include "support/pty_pair.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// Opens the port the way start-up does, with /y naming the device.
void open_port(const std::string& path) {
  options.device_path = path;
  std::string error;
  ASSERT_NE(com_find(error), 0) << error;
  com_open();
}

Bytes take_bytes(size_t n) { return take_received(n); }

}  // namespace

TEST(TtyLine, ReceivedBytesArriveInOrderAndStaleInputIsDiscarded) {
  PtyPair pty;
  pty.send(Bytes(100, 0xEE));  // on the line before the program was ready
  open_port(pty.slave_path());
  // Far more than the ring holds, written while the program reads.
  const Bytes sent = pattern(50000);
  std::thread receiver([&] { pty.send(sent); });
  const Bytes got = take_bytes(sent.size());
  receiver.join();
  com_close();
  EXPECT_EQ(got, sent);
  EXPECT_EQ(counters.com_errors, 0u);
}

TEST(TtyLine, SentBytesArriveOnTheLine) {
  PtyPair pty;
  open_port(pty.slave_path());
  const Bytes command = frame(0x8E, Payload().u8(0xA5).u16(0x1003));
  com_send_bytes(command.data(), command.size());
  com_send_byte(0x10);
  com_send_byte(0x03);
  EXPECT_EQ(pty.receive(command.size() + 2), concat({command, Bytes{0x10, 0x03}}));
  com_close();
}

TEST(TtyLine, LineIsRaw9600_8N1WhileOpenAndRestoredAtClose) {
  PtyPair pty;
  termios before {};
  ASSERT_EQ(tcgetattr(pty.master(), &before), 0);  // a pty's master reads the slave's settings

  TtyDevice tty(pty.slave_path());
  std::string error;
  ASSERT_TRUE(tty.open(error)) << error;
  termios t {};
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD), static_cast<tcflag_t>(CS8 | CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // A pseudo-terminal has no modem lines (TIOCMGET fails), so DTR and RTS
  // cannot be read back here.

  tty.close();
  termios after {};
  ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(TtyLine, ASecondProgramIsRefusedAsBusy) {
  PtyPair pty;
  TtyDevice first(pty.slave_path());
  std::string error;
  ASSERT_TRUE(first.open(error)) << error;

  TtyDevice second(pty.slave_path());
  EXPECT_FALSE(second.open(error));
  EXPECT_EQ(error.rfind("device busy", 0), 0u) << error;

  // The real program, even when run by root, whom TIOCEXCL does not stop.
  const RunResult r = run_vdoc({"/y=" + pty.slave_path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("*** ERROR: No serial port found.\n" + pty.slave_path() +
                          ": device busy: held by vdoc_tests (pid " + std::to_string(getpid()) +
                          ") (ModemManager and brltty are known to grab USB serial adapters)\n"),
            std::string::npos)
      << r.output;
}

TEST(TtyLine, ReconnectsToTheSamePathWhenTheDeviceComesBack) {
  // A stable name, like /dev/serial/by-id/..., that follows the device.
  const std::string link = testing::TempDir() + "/vdoc_tty_reconnect_link";
  std::filesystem::remove(link);

  auto first = std::make_unique<PtyPair>();
  point_link_at(link, first->slave_path());
  open_port(link);
  first->send(Bytes{1, 2, 3});
  EXPECT_EQ(take_bytes(3), (Bytes{1, 2, 3}));

  first.reset();  // unplugged
  PtyPair second;
  point_link_at(link, second.slave_path());
  for (int i = 0; i < 100 && counters.com_reconnects == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(counters.com_reconnects, 1u);

  second.send(Bytes{4, 5, 6});
  EXPECT_EQ(take_bytes(3), (Bytes{4, 5, 6}));
  const Bytes command{0x10, 0x21, 0x10, 0x03};
  com_send_bytes(command.data(), command.size());
  EXPECT_EQ(second.receive(command.size()), command);
  com_close();
  std::filesystem::remove(link);
}
