// A source and sink of serial bytes: a tty, a replayed capture, the built-in
// simulator, or bytes a test supplies. Read by the serial reader thread only;
// written by the program thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vdoc {

enum : long {
  SERIAL_TIMEOUT = 0,     // nothing arrived within the timeout
  SERIAL_LOST = -1,       // the device went away (unplugged, hang-up, read error)
  SERIAL_END = -2,        // the input has ended for good (end of a capture)
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Opens the device; on failure fills error with the reason (one line).
  virtual bool open(std::string& error) = 0;
  // Waits up to timeout_ms (-1: until bytes come or interrupt()) for bytes;
  // returns how many were read, or one of SERIAL_TIMEOUT, SERIAL_LOST,
  // SERIAL_END.
  virtual long read(uint8_t* buf, size_t len, int timeout_ms) = 0;
  // Ends a read() that is waiting (or the next one) with SERIAL_TIMEOUT;
  // any thread may call it. Lets the reader wait without a time-out.
  virtual void interrupt() {}
  // Writes all bytes; false when the device is gone.
  virtual bool write(const uint8_t* data, size_t n) = 0;
  virtual void close() = 0;
  // Bytes the device itself reports as lost (driver overruns).
  virtual uint32_t lost_bytes() { return 0; }
  // True for a receiver on a line now; false for a recording played back,
  // whose dates may lie in the past.
  virtual bool is_live() const { return true; }
  // True for a device the program thread reads itself, only when it has
  // used up every byte: the built-in simulator in a batch run (its answers
  // then follow their requests as on a line and a run repeats exactly) and
  // a capture re-read in a batch run (no thread hand-over per block). Its
  // read() must not block.
  virtual bool paced_by_consumer() const { return false; }
  // True for a receiver reached over the network: the connection can stand
  // while the receiver behind the server is silent or gone.
  virtual bool over_network() const { return false; }
  // Text naming the device, for messages.
  virtual std::string name() const = 0;
};

}  // namespace vdoc
