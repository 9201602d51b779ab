/*
 * Synchronises or shortens a stream's file through its descriptor, repeating calls that a signal
 * interrupts.
 */
#include "platform/file_sync.h"

#include <unistd.h>

#include <cerrno>

namespace vdoc {

bool file_sync(std::FILE* f) {
  // fdatasync() covers only data that has left the stream's buffer.
  if (std::fflush(f) != 0) return false;
  int r;
  do r = fdatasync(fileno(f));
  while (r != 0 && errno == EINTR);
  return r == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

bool file_cut(std::FILE* f, long size) {
  int r;
  do r = ftruncate(fileno(f), size);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace vdoc
