// The event lines that vdoc writes on standard error: a UTC time stamp,
// "vdoc: " and the text.
#pragma once
#include <string>
#include <vector>

namespace vdoc::test {

// The texts of the output's event lines, in order, without stamp and "vdoc: ".
std::vector<std::string> event_texts(const std::string& output);
// The output with the event lines' time stamps left out (they follow the
// wall clock, the rest of a repeated run does not).
std::string without_stamps(const std::string& output);

}  // namespace vdoc::test
