/*
 * Plays a serial device through a pseudo-terminal. The constructor keeps only the master open and
 * remembers the slave's path; send and receive then work on the master until hang_up or the
 * destructor closes it. The helpers make test data and a replaceable device link.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace vdoc::test {

PtyPair::PtyPair() {
  termios t {};
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  cfsetspeed(&t, B38400);
  int slave = -1;
  char name[128];
  if (openpty(&master_, &slave, name, &t, nullptr) != 0) throw std::runtime_error("openpty failed");
  // A child that inherited the master would keep the line alive after hang_up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // The program opens the slave itself; only the path is kept. Bytes the
  // master writes meanwhile wait in the line's buffer.
  ::close(slave);
  slave_path_ = name;
}

PtyPair::~PtyPair() { hang_up(); }

void PtyPair::send(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (w <= 0) throw std::runtime_error("write to the pty master failed");
    done += static_cast<size_t>(w);
  }
}

Bytes PtyPair::receive(size_t n, int timeout_ms) {
  Bytes got;
  uint8_t buf[512];
  while (got.size() < n) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) break;
    const ssize_t r = ::read(master_, buf, sizeof buf);
    if (r <= 0) break;
    got.insert(got.end(), buf, buf + r);
  }
  return got;
}

bool PtyPair::wait_for_sender(int timeout_ms) {
  // Until the slave is open the master reads nothing and reports a hang-up.
  for (int waited = 0; waited < timeout_ms; waited += 40) {
    if (!receive(1, 20).empty()) return true;
    // With the slave closed, receive returns at once instead of waiting its 20 ms, so without this
    // sleep the loop would spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void PtyPair::hang_up() {
  if (master_ >= 0) ::close(master_);
  // Lets the destructor call hang_up again without closing a descriptor number that has since been
  // reused.
  master_ = -1;
}

Bytes pattern(size_t n) {
  Bytes b(n);
  // The i / 251 term breaks the repeat every 256 bytes: byte 0 is 0, but byte 256 is 1792 + 1,
  // which leaves 1.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return b;
}

void point_link_at(const std::string& link, const std::string& target) {
  std::filesystem::remove(link + ".new");
  std::filesystem::create_symlink(target, link + ".new");
  // Renaming over the old link means that link is at no moment missing.
  std::filesystem::rename(link + ".new", link);
}

}  // namespace vdoc::test
