/*
 * Finds who has a character device open by walking /proc and comparing the device number behind
 * each descriptor of each process. The first match ends the search.
 */
#include "platform/device_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vdoc {

namespace {

// The process's command name from /proc/PID/comm, without the line end.
std::string command_name(const std::string& proc_dir) {
  std::FILE* f = std::fopen((proc_dir + "/comm").c_str(), "r");
  // The process may have ended since it was found; its name is then unknown but its pid is still
  // reported.
  if (!f) return "?";
  char name[64] = "";
  if (!std::fgets(name, sizeof name, f)) name[0] = 0;
  std::fclose(f);
  name[std::strcspn(name, "\n")] = 0;
  return name;
}

bool has_open(const std::string& proc_dir, dev_t device) {
  const std::string fd_dir = proc_dir + "/fd/";
  DIR* dir = opendir(fd_dir.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    // stat() follows the descriptor's link, and st_rdev identifies the device itself, so a holder
    // that opened it under another name is found too.
    struct stat st {};
    if (e->d_name[0] != '.' && stat((fd_dir + e->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
        st.st_rdev == device) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

DeviceHolder device_holder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  const long self = static_cast<long>(getpid());
  DeviceHolder holder;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Skips entries that are not wholly a number, such as "self", and this process.
    if (*end != 0 || pid <= 0 || pid == self) continue;
    const std::string proc_dir = std::string("/proc/") + e->d_name;
    if (has_open(proc_dir, st.st_rdev)) {
      holder = {command_name(proc_dir), pid};
      break;
    }
  }
  closedir(proc);
  return holder;
}

}  // namespace vdoc
