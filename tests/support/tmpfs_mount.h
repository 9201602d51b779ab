// A small tmpfs mounted on a folder for a test's lifetime: a disk that
// fills, or that is read-only. Needs the right to mount (root in a
// container that allows it), else ok() is false.
#pragma once
#include <string>

namespace vdoc::test {

class TmpfsMount {
 public:
  TmpfsMount(const std::string& dir, unsigned long flags, const char* size);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool ok() const { return mounted_; }
  // Mounts it again with the flags (MS_RDONLY or 0), keeping its files.
  bool remount(unsigned long flags);

 private:
  std::string dir_, data_;
  bool mounted_ = false;
};

}  // namespace vdoc::test
