// A real pseudo-terminal pair standing in for a receiver on a serial port:
// the test plays the receiver on the master side, the program opens the
// slave side by its path.
#pragma once
#include <string>
#include <vector>

#include "support/tsip_bytes.h"

namespace vdoc::test {

class PtyPair {
 public:
  // The slave starts raw at 38400 baud (no echo), so that what the program
  // sets and restores can be told apart from the starting state.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }
  // Writes every byte to the master (blocking while the line's buffer is full).
  void send(const Bytes& bytes);
  // Reads from the master until n bytes came or timeout_ms passed without any.
  Bytes receive(size_t n, int timeout_ms = 5000);
  // Waits until the program on the slave side has sent its first byte (its
  // start-up requests show that it holds the line); false after timeout_ms.
  bool wait_for_sender(int timeout_ms = 10000);
  // Closes the master: for the program, the receiver was unplugged.
  void hang_up();

 private:
  int master_ = -1;
  std::string slave_path_;
};

// Makes link name target, replacing it in one step: a stable name, like
// those under /dev/serial/by-id/, that follows an adapter plugged in again.
void point_link_at(const std::string& link, const std::string& target);

// Bytes 0, 1, ... 255, 0, 1, ... mixed so that a lost or repeated block shows.
Bytes pattern(size_t n);

}  // namespace vdoc::test
