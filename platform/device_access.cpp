/*
 * Builds the advice for a refused open. EPERM is answered from the code alone; for other codes the
 * node's group bits choose between advice about the group, which checks the running process before
 * the group database, and advice about the owner. A text comes back even when the node cannot be
 * examined.
 */
#include "platform/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vdoc {

namespace {

std::string group_name(gid_t gid) {
  const group* g = getgrgid(gid);
  return g ? g->gr_name : std::to_string(gid);
}

std::string user_name(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p ? p->pw_name : std::to_string(uid);
}

bool process_in_group(gid_t gid) {
  if (getegid() == gid) return true;
  // The first call only counts the supplementary groups, the second fills the list. The effective
  // group is tested apart, since the system need not include it here.
  const int n = getgroups(0, nullptr);
  std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
  if (n > 0 && getgroups(n, groups.data()) == n)
    for (gid_t g : groups)
      if (g == gid) return true;
  return false;
}

// Listed as a member in the group database: added, though this login (and
// so this process) began before.
bool listed_in_group(gid_t gid) {
  const group* g = getgrgid(gid);
  const passwd* me = getpwuid(geteuid());
  if (!g || !me) return false;
  // A user's primary group comes from the passwd entry and is often absent from the group's member
  // list.
  if (me->pw_gid == gid) return true;
  for (char** m = g->gr_mem; m && *m; ++m)
    if (std::strcmp(*m, me->pw_name) == 0) return true;
  return false;
}

}  // namespace

std::string permission_denied_text(const std::string& path, int code) {
  // Under systemd a device outside the unit's DeviceAllow= list is refused
  // with EPERM whatever its mode says.
  if (code == EPERM)
    return "not permitted (a service may open only the devices its unit allows: DeviceAllow= in vdoc@.service "
           "lists the kinds, char-ttyS, char-ttyAMA, char-ttyUSB and char-ttyACM)";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "permission denied";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const std::string group = group_name(st.st_gid);
  // Both bits are needed: mode 0660 gets the group advice, while 0640 falls through to the owner's
  // text.
  if ((st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP)) {
    if (process_in_group(st.st_gid)) return "permission denied (mode " + std::string(mode) + ", group " + group + ")";
    if (listed_in_group(st.st_gid))
      return "permission denied (the user is in the " + group + " group since this login began: log in again)";
    return "permission denied (the user must be in the " + group + " group: sudo adduser $USER " + group +
           ", then log in again)";
  }
  return "permission denied (only its owner " + user_name(st.st_uid) + " may open it, mode " + mode +
         ": a udev rule with GROUP=\"dialout\", MODE=\"0660\" lets the dialout group use it, see "
         "60-vdoc-thunderbolt.rules among the examples)";
}

}  // namespace vdoc
