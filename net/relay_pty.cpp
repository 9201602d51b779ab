#include "net/relay_pty.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/net_address.h"
#include "platform/events.h"
#include "platform/pty_link.h"

namespace vdoc {

namespace {

std::string link_target(const std::string& path) {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the count it returns.
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
  if (n < 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

// A link to a pseudo-terminal slave that has gone: its master closed with
// the program that made it, so nobody can be using it.
bool is_stale_pty_link(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  const std::string target = link_target(path);
  // Only ENOENT proves the slave gone; another stat error, such as a refused permission, leaves
  // the link in place.
  return target.rfind("/dev/pts/", 0) == 0 && stat(target.c_str(), &st) != 0 && errno == ENOENT;
}

// A link into /dev/pts that a run of ours made: its lock file is there and
// nobody holds it, so the run that made the link has ended (the kernel may
// already have handed the terminal's number to another program).
bool is_our_dead_link(const std::string& path, bool lock_was_there) {
  struct stat st {};
  return lock_was_there && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
         link_target(path).rfind("/dev/pts/", 0) == 0;
}

// Takes the lock file beside the link (PATH.lock) for the whole run: a
// second vdoc on the same link is refused, and a run that was killed leaves
// the lock free, which tells its link from another program's.
bool take_link_lock(const std::string& path, int& lock_fd, bool& was_there, std::string& error) {
  const std::string lock = path + ".lock";
  struct stat st {};
  was_there = lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  lock_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (lock_fd < 0) {
    error = lock + ": cannot open the link's lock: " + std::strerror(errno);
    return false;
  }
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? path + " is served by another vdoc (" + lock + " is held)"
                                 : lock + ": cannot lock: " + std::strerror(errno);
    close(lock_fd);
    lock_fd = -1;
    return false;
  }
  return true;
}

// Clears the way for the link before any pseudo-terminal is opened, so that
// a new terminal that got the old one's number cannot make a stale link
// look alive. False with the reason when something else is there.
bool clear_link_path(const std::string& path, bool lock_was_there, std::string& error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return true;
  if (is_stale_pty_link(path) || is_our_dead_link(path, lock_was_there)) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error = path + ": cannot remove the stale link: " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode))
    error = path + " already links to " + link_target(path) + " (another program's?): not replaced";
  else
    error = path + " exists and is not a symbolic link: not replaced";
  return false;
}

gid_t group_id(const std::string& name, bool& found) {
  std::vector<char> buf(16384);
  group g{};
  group* result = nullptr;
  found = getgrnam_r(name.c_str(), &g, buf.data(), buf.size(), &result) == 0 && result;
  return found ? result->gr_gid : 0;
}

// The slave's group and mode; a default that cannot be applied is said and
// the terminal stays as the kernel made it.
bool set_access(const std::string& slave, const RelayPtySettings& s, std::string& error) {
  bool found = false;
  const gid_t gid = group_id(s.group, found);
  std::string why;
  if (!found)
    why = "no group " + s.group;
  else if (chown(slave.c_str(), static_cast<uid_t>(-1), gid) != 0 || chmod(slave.c_str(), s.mode) != 0)
    why = "cannot give " + slave + " to group " + s.group + ": " + std::strerror(errno);
  if (why.empty()) return true;
  if (s.group_given) {
    error = why;
    return false;
  }
  event_report(EVENT_NOTE, EVENT_WARNING,
               "the relay's pseudo-terminal: %s; only this user can open it (pty:PATH:group=NAME)", why.c_str());
  return true;
}

}  // namespace

bool parse_relay_pty(const std::string& text, RelayPtySettings& out, std::string& error) {
  RelayPtySettings s;
  std::string rest = text;
  // Settings come last, each after a colon; the path is what precedes them.
  for (;;) {
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) break;
    const std::string item = rest.substr(colon + 1);
    if (item.rfind("group=", 0) == 0) {
      s.group = item.substr(6);
      s.group_given = true;
      if (s.group.empty()) {
        error = "group= needs a group name";
        return false;
      }
    } else if (item.rfind("mode=", 0) == 0) {
      const std::string v = item.substr(5);
      char* end = nullptr;
      const unsigned long m = std::strtoul(v.c_str(), &end, 8);
      // Nobody needs to execute a terminal, and set-id bits mean nothing on one.
      if (v.empty() || *end != 0 || (m & ~0666ul) != 0 || (m & 0600) != 0600) {
        error = "mode=" + v + ": an octal mode with read and write for the owner and no more than 0666";
        return false;
      }
      s.mode = static_cast<mode_t>(m);
    } else {
      break;
    }
    rest.resize(colon);
  }
  if (rest.empty()) {
    error = "pty: needs the path of the link to make (pty:PATH)";
    return false;
  }
  s.link = rest;
  out = s;
  return true;
}

bool relay_pty_open(RelayPty& r, const RelayPtySettings& settings, std::string& error) {
  bool lock_was_there = false;
  if (!take_link_lock(settings.link, r.lock_fd, lock_was_there, error)) return false;
  if (!clear_link_path(settings.link, lock_was_there, error) || !pty_open(r.pty, error)) {
    relay_pty_close(r);
    return false;
  }
  if (!net_set_nonblocking(r.pty.master)) {
    error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    relay_pty_close(r);
    return false;
  }
  if (!set_access(r.pty.slave, settings, error)) {
    relay_pty_close(r);
    return false;
  }
  // symlink() never replaces anything: whatever appeared at the path since it was cleared stays.
  if (symlink(r.pty.slave.c_str(), settings.link.c_str()) != 0) {
    const int code = errno;
    error = settings.link + (code == EEXIST ? ": made by another program meanwhile: not replaced"
                                           : ": cannot make the link: " + std::string(std::strerror(code)));
    relay_pty_close(r);
    return false;
  }
  r.link = settings.link;
  return true;
}

void relay_pty_close(RelayPty& r) {
  struct stat st {};
  if (!r.link.empty() && lstat(r.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && link_target(r.link) == r.pty.slave)
    unlink(r.link.c_str());
  r.link.clear();
  pty_close(r.pty);
  if (r.lock_fd >= 0) close(r.lock_fd);
  r.lock_fd = -1;
}

}  // namespace vdoc
