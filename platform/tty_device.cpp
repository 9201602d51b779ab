#include "platform/tty_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/device_access.h"
#include "platform/device_holder.h"
#include "platform/device_sharing.h"
#include "platform/fd_write.h"

namespace vdoc {

namespace {

constexpr int WRITE_STALL_MS = 1000;  // a line that takes no byte for this long is given up
constexpr int DRAIN_LIMIT_MS = 500;   // longest wait for queued output before the line is restored

const char busy_hint[] = "ModemManager and brltty are known to grab USB serial adapters";
const char plugged_hint[] =
    " (is the receiver's serial adapter plugged in? /dev/serial/by-id/ lists the attached ones)";

struct OpenError {
  int code;
  const char* text;
};

// Why a device could not be opened, in words that say what to do.
constexpr OpenError open_errors[] = {
    {ENOENT, "no such file"},
    {ENXIO, "no serial port hardware behind this device"},
    {ENODEV, "no serial port hardware behind this device"},
    {EIO, "no serial port hardware answers at this device (input/output error)"},
    {ENOTTY, "not a serial device"},
    {EISDIR, "not a serial device (a directory)"},
};

std::string open_error_text(int code) {
  for (const OpenError& e : open_errors)
    if (e.code == code) return e.text;
  return std::strerror(code);
}

// A missing name under /dev is most often an adapter that is not plugged in.
std::string missing_text(const std::string& path) {
  std::string text = open_error_text(ENOENT);
  if (path.rfind("/dev/", 0) == 0) text += plugged_hint;
  return text;
}

// Another vdoc is named as such: the hint about programs that grab adapters
// would only mislead then.
std::string busy_text(const std::string& path) {
  const DeviceHolder holder = device_holder(path);
  if (holder.pid == 0) return std::string("device busy: another program holds it (") + busy_hint + ")";
  const std::string who = holder.name + " (pid " + std::to_string(holder.pid) + ")";
  if (holder.name == "vdoc") return "device busy: held by another vdoc, " + who + ", already monitoring this receiver";
  return "device busy: held by " + who + " (" + busy_hint + ")";
}

// Raw bytes at 9600 baud, 8 data bits, no parity, one stop bit, no flow
// control in either direction; modem status lines ignored (CLOCAL), so an
// adapter without carrier detect still delivers. Breaks are not data.
bool set_line(int fd, const termios& saved) {
  termios t = saved;
  cfmakeraw(&t);
  t.c_iflag = IGNBRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, B9600) != 0 || cfsetospeed(&t, B9600) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  // tcsetattr succeeds when any part was applied: check what the driver took.
  termios got {};
  if (tcgetattr(fd, &got) != 0) return false;
  return cfgetispeed(&got) == B9600 && cfgetospeed(&got) == B9600 &&
         (got.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)) == CS8 && (got.c_iflag & (IXON | IXOFF)) == 0;
}

// Waits (bounded) until queued output has left, so that restoring the line's
// old speed does not garble the last command sent.
void drain_output(int fd) {
  for (int waited = 0; waited < DRAIN_LIMIT_MS; waited += 10) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

bool TtyDevice::open(std::string& error) {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0) return true;
  // Non-blocking, so the open does not wait for a carrier; reads wait in poll.
  const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    error = code == EBUSY                     ? busy_text(path_)
            : code == ENOENT                  ? missing_text(path_)
            : code == EACCES || code == EPERM ? permission_denied_text(path_, code)
                                              : open_error_text(code);
    return false;
  }
  const auto fail = [&](const std::string& why) {
    ::close(fd);
    error = why;
    return false;
  };
  if (tcgetattr(fd, &saved_) != 0) return fail(open_error_text(errno));
  // Exclusive: the lock refuses a second program (root included) that also
  // locks; TIOCEXCL refuses any later open by an unprivileged program.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? busy_text(path_) : open_error_text(errno));
  ioctl(fd, TIOCEXCL);
  if (!set_line(fd, saved_)) {
    tcsetattr(fd, TCSANOW, &saved_);
    return fail("the device does not accept 9600 baud 8N1 raw");
  }
  // A pseudo-terminal has no modem lines; a real port gets DTR and RTS.
  const int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);
  tcflush(fd, TCIFLUSH);  // what arrived before the program was ready
  fd_ = fd;
  serial_icounter_struct counts {};
  counts_losses_ = ioctl(fd_, TIOCGICOUNT, &counts) == 0;
  driver_now_ = 0;
  lost_at_open_ = driver_lost();
  note_device_sharers(path_, "beside vdoc");
  return true;
}

TtyDevice::TtyDevice(std::string path) : path_(std::move(path)) {
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

TtyDevice::~TtyDevice() {
  close();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void TtyDevice::interrupt() {
  const char c = 1;
  [[maybe_unused]] const ssize_t r = ::write(wake_[1], &c, 1);
}

long TtyDevice::read(uint8_t* buf, size_t len, int timeout_ms) {
  if (fd_ < 0) return SERIAL_LOST;
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int r = poll(p, wake_[0] >= 0 ? 2 : 1, timeout_ms);
  if (r < 0) return errno == EINTR ? SERIAL_TIMEOUT : SERIAL_LOST;
  if (r == 0) return SERIAL_TIMEOUT;
  if (p[1].revents & POLLIN) {
    char drain[16];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
    return SERIAL_TIMEOUT;
  }
  if ((p[0].revents & POLLIN) == 0) return SERIAL_LOST;  // hang-up or error without data
  const ssize_t n = ::read(fd_, buf, len);
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return SERIAL_TIMEOUT;
  return SERIAL_LOST;  // end of file after a hang-up, or a read error (unplugged)
}

bool TtyDevice::write(const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  // Without a descriptor the device is away; the reader is reopening it.
  return fd_ >= 0 && write_all(fd_, data, n, WRITE_STALL_MS, false);
}

void TtyDevice::close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return;
  lost_before_ += driver_lost() - lost_at_open_;
  lost_at_open_ = driver_now_;
  drain_output(fd_);
  tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);  // also releases the lock and the exclusive mode
  fd_ = -1;
  counts_losses_ = false;
}

uint32_t TtyDevice::driver_lost() {
  serial_icounter_struct c {};
  // Bytes the UART or the driver's buffer dropped, and bytes that arrived
  // garbled (a framing or parity error leaves a 0 byte in their place).
  if (counts_losses_ && fd_ >= 0 && ioctl(fd_, TIOCGICOUNT, &c) == 0)
    driver_now_ = static_cast<uint32_t>(c.overrun + c.buf_overrun + c.frame + c.parity);
  return driver_now_;
}

uint32_t TtyDevice::lost_bytes() { return lost_before_ + (driver_lost() - lost_at_open_); }

}  // namespace vdoc
