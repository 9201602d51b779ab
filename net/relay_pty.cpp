/*
 * Opens a pseudo-terminal, makes its master non-blocking and only then links link_path to the
 * slave; a failure after pty_open is undone by relay_pty_close. r.link is filled last, so that
 * undo does not take a link that was never made for ours.
 */
#include "net/relay_pty.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/net_address.h"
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

// A link to a pseudo-terminal slave that has gone: nobody can be using it.
bool is_stale_pty_link(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  const std::string target = link_target(path);
  // Only ENOENT proves the slave gone; another stat error, such as a refused permission, leaves
  // the link in place.
  return target.rfind("/dev/pts/", 0) == 0 && stat(target.c_str(), &st) != 0 && errno == ENOENT;
}

bool make_link(const std::string& target, const std::string& path, std::string& error) {
  // symlink() never replaces anything: whatever appeared at path meanwhile stays.
  if (symlink(target.c_str(), path.c_str()) == 0) return true;
  // Saved at once: the calls in is_stale_pty_link overwrite errno.
  int code = errno;
  if (code == EEXIST && is_stale_pty_link(path)) {
    if (unlink(path.c_str()) == 0 && symlink(target.c_str(), path.c_str()) == 0) return true;
    // If something else took the path after the unlink, this is EEXIST again and the new file is
    // reported, not replaced.
    code = errno;
  }
  if (code != EEXIST) {
    error = path + ": cannot make the link: " + std::strerror(code);
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    error = path + " already links to " + link_target(path) + " (another program's?): not replaced";
  else
    error = path + " exists and is not a symbolic link: not replaced";
  return false;
}

}  // namespace

bool relay_pty_open(RelayPty& r, const std::string& link_path, std::string& error) {
  if (link_path.empty()) {
    error = "pty: needs the path of the link to make (pty:PATH)";
    return false;
  }
  if (!pty_open(r.pty, error)) return false;
  if (!net_set_nonblocking(r.pty.master)) {
    error = std::string("cannot set up the pseudo-terminal: ") + std::strerror(errno);
    relay_pty_close(r);
    return false;
  }
  if (!make_link(r.pty.slave, link_path, error)) {
    relay_pty_close(r);
    return false;
  }
  r.link = link_path;
  return true;
}

void relay_pty_close(RelayPty& r) {
  struct stat st {};
  // Checked before pty_close: once the master is closed, the system may give the same slave name
  // to another program.
  if (!r.link.empty() && lstat(r.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && link_target(r.link) == r.pty.slave)
    unlink(r.link.c_str());
  r.link.clear();
  pty_close(r.pty);
}

}  // namespace vdoc
