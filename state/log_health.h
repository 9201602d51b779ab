// Whether the log can be written now, for the label, the events and the
// status readers.
#pragma once

namespace vdoc {

constexpr int LOG_FAIL_REASON_SIZE = 128;

// True while the log cannot be written (a refused or failed open, a failed
// write), with the reason; the label reads "Log: ERROR" meanwhile.
extern bool log_failing;
extern char log_fail_reason[LOG_FAIL_REASON_SIZE];

}  // namespace vdoc
