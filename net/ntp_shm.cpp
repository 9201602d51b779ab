#include "net/ntp_shm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vdoc {

namespace {

constexpr key_t SHM_KEY_BASE = 0x4e545030;
constexpr int SHM_PRECISION = -10;  // log2 s: the serial line's time is good to about a millisecond

// The segment's layout as the daemons read it.
struct ShmTime {
  int mode;   // 1: count bumped before and after each write
  int count;
  time_t clockTimeStampSec;  // the true time of the sample
  int clockTimeStampUSec;
  time_t receiveTimeStampSec;  // the system time of the sample
  int receiveTimeStampUSec;
  int leap;  // 0 none, 1 insert, 2 delete, 3 not synchronised
  int precision;
  int nsamples;
  int valid;
  unsigned clockTimeStampNSec;
  unsigned receiveTimeStampNSec;
  int dummy[8];
};

void split(int64_t ns, time_t& sec, int& usec, unsigned& nsec) {
  int64_t s = ns / 1000000000;
  int64_t rem = ns - s * 1000000000;
  if (rem < 0) {
    --s;
    rem += 1000000000;
  }
  sec = static_cast<time_t>(s);
  usec = static_cast<int>(rem / 1000);
  nsec = static_cast<unsigned>(rem);
}

template <typename T>
void put(T& field, T value) {
  std::atomic_ref<T>(field).store(value);
}

}  // namespace

bool ntp_shm_open(NtpShm& s, int unit, std::string& error) {
  const int mode = unit < 2 ? 0600 : 0666;
  const int id = shmget(SHM_KEY_BASE + unit, sizeof(ShmTime), IPC_CREAT | mode);
  if (id < 0) {
    error = "NTP shared memory unit " + std::to_string(unit) + ": " + std::strerror(errno) +
            (errno == EACCES ? " (made by a daemon of another user: run vdoc as that user, or use a unit from 2 up)"
                             : "");
    return false;
  }
  void* at = shmat(id, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    error = "NTP shared memory unit " + std::to_string(unit) + ": " + std::strerror(errno);
    return false;
  }
  s.segment = at;
  s.unit = unit;
  return true;
}

void ntp_shm_write(NtpShm& s, const TimeSample& sample) {
  if (!s.segment) return;
  ShmTime* t = static_cast<ShmTime*>(s.segment);
  time_t clock_sec, recv_sec;
  int clock_usec, recv_usec;
  unsigned clock_nsec, recv_nsec;
  split(sample.utc_ns, clock_sec, clock_usec, clock_nsec);
  split(sample.system_ns, recv_sec, recv_usec, recv_nsec);
  // Every field is stored in order (the daemon reads from another process):
  // a reader that sees count change while it reads, or valid clear, tries again.
  put(t->valid, 0);
  put(t->mode, 1);
  put(t->count, std::atomic_ref<int>(t->count).load() + 1);
  put(t->clockTimeStampSec, clock_sec);
  put(t->clockTimeStampUSec, clock_usec);
  put(t->clockTimeStampNSec, clock_nsec);
  put(t->receiveTimeStampSec, recv_sec);
  put(t->receiveTimeStampUSec, recv_usec);
  put(t->receiveTimeStampNSec, recv_nsec);
  put(t->leap, sample.leap);
  put(t->precision, SHM_PRECISION);
  put(t->nsamples, 3);
  put(t->count, std::atomic_ref<int>(t->count).load() + 1);
  put(t->valid, 1);
}

void ntp_shm_close(NtpShm& s) {
  if (s.segment) shmdt(s.segment);
  s.segment = nullptr;
  s.unit = -1;
}

}  // namespace vdoc
