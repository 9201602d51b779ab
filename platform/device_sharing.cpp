/*
 * Asks device_holder for another process and, when its pid is not 0, reports a warning of kind
 * EVENT_NOTE, which the event listener is not told of.
 */
#include "platform/device_sharing.h"

#include "platform/device_holder.h"
#include "platform/events.h"

namespace vdoc {

void note_device_sharers(const std::string& path, const char* when) {
  const DeviceHolder other = device_holder(path);
  if (other.pid == 0) return;
  event_report(EVENT_NOTE, EVENT_WARNING,
               "%s is also open in %s (pid %ld), %s: it takes some of the receiver's bytes (share them with vdoc's "
               "relay, /r, instead)",
               path.c_str(), other.name.c_str(), other.pid, when);
}

}  // namespace vdoc
