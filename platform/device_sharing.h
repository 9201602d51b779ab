// Another program reading the receiver's serial device beside vdoc takes
// some of its bytes: packets go missing and the cable is blamed. It is
// named when the device opens and when the receiver falls silent.
#pragma once
#include <string>

namespace vdoc {

// An event line naming the first other process that has the character
// device at path open; nothing for other paths or when none is seen. when
// says at which moment ("beside vdoc", "while no data comes").
void note_device_sharers(const std::string& path, const char* when);

}  // namespace vdoc
