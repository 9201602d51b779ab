// A receiver reached over a raw TCP connection (ser2net in raw mode, a
// serial-to-Ethernet adapter): bytes in order both ways, as on a serial
// line. A link that dies without a word is noticed by TCP keepalive, or by
// no byte arriving for TCP_SILENCE_MS while the receiver reports every
// second; read() then gives SERIAL_LOST and the serial reader reconnects.
#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "net/net_address.h"
#include "platform/serial_device.h"

namespace vdoc {

constexpr int TCP_SILENCE_MS = 10000;
constexpr int TCP_CONNECT_MS = 5000;

class TcpDevice : public SerialDevice {
 public:
  explicit TcpDevice(NetAddress address);
  ~TcpDevice() override;
  bool open(std::string& error) override;
  long read(uint8_t* buf, size_t len, int timeout_ms) override;
  void interrupt() override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override;
  bool over_network() const override { return true; }
  std::string name() const override { return "tcp:" + net_address_text(address_); }

 private:
  int connect_to(std::string& error);  // a connected socket, or -1
  long first_bytes(uint8_t* buf, size_t n, size_t len);
  long take_pending(uint8_t* buf, size_t len);

  NetAddress address_;
  // The reader thread reads and reconnects; the program thread writes. The
  // mutex keeps a write off a socket being replaced; it is never held while
  // connecting, so a write never waits for a reconnection.
  std::mutex mu_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};  // interrupt() writes here to end a wait
  std::chrono::steady_clock::time_point last_byte_;
  // Reader thread only. A fresh connection's first bytes are held while
  // they are plain text: a server that cannot reach its serial port says
  // so in text and hangs up (ser2net: "Device open failure: ..."), and
  // that text is not the receiver's data.
  bool fresh_ = true;
  std::string text_;     // held text of the fresh connection
  std::string pending_;  // bytes to hand out before reading more
  std::string said_;     // the server's text said last, said again only when it changes
};

// "HOST:PORT" (what follows "tcp:" in /y); null with the reason when the
// text is not such an address.
std::unique_ptr<SerialDevice> make_tcp_device(const std::string& host_port, std::string& error);

}  // namespace vdoc
