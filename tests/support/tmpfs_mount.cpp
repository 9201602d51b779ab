/*
 * Mounts a tmpfs on construction, remembers whether that worked, and unmounts it on destruction.
 */
#include "support/tmpfs_mount.h"

#include <sys/mount.h>

#include <filesystem>

namespace vdoc::test {

TmpfsMount::TmpfsMount(const std::string& dir, unsigned long flags, const char* size)
    : dir_(dir), data_(std::string("size=") + size + ",mode=0755") {
  std::filesystem::create_directories(dir);
  mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", flags, data_.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  // MNT_DETACH lets the unmount succeed even while files there are open.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool TmpfsMount::remount(unsigned long flags) {
  // Passes data_ again so that size and mode stay as first mounted.
  return mounted_ && mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | flags, data_.c_str()) == 0;
}

}  // namespace vdoc::test
