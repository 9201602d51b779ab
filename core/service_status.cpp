#include "core/service_status.h"

#include <cstdint>
#include <cstdio>

#include "core/no_data.h"
#include "display/code_text_tables.h"
#include "platform/service_notify.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

bool status_known = false;  // a status report has been accepted
// The inputs of the status last sent (none sent yet: all ones), so that the
// unchanged status of every second is not formed again.
uint64_t status_inputs = UINT64_MAX;

}  // namespace

std::string lock_state_text() {
  if (no_receiver_data) return "No data from the receiver";
  if (!status_known) return "Waiting for the receiver";
  const RcvrStatus& r = rcvr_status;
  std::string text = code_label(disc_activity_texts, r.disc_activity) + ", " +
                     code_label(disc_mode_texts, r.disc_mode) + "; GPS: " + code_label(gps_status_texts, r.gps_status);
  if (r.critical_alarms != 0) {
    char alarms[40];
    std::snprintf(alarms, sizeof alarms, "; critical alarms %04X", r.critical_alarms);
    text += alarms;
  }
  return text;
}

void reset_service_status() {
  status_known = false;
  status_inputs = UINT64_MAX;
}

void service_status_update(bool after_report) {
  status_known = status_known || after_report;
  const RcvrStatus& r = rcvr_status;
  const uint64_t inputs = static_cast<uint64_t>(no_receiver_data) | static_cast<uint64_t>(status_known) << 1 |
                          static_cast<uint64_t>(r.disc_activity) << 8 | static_cast<uint64_t>(r.disc_mode) << 16 |
                          static_cast<uint64_t>(r.gps_status) << 24 | static_cast<uint64_t>(r.critical_alarms) << 32;
  if (inputs == status_inputs) return;
  status_inputs = inputs;
  service_status(lock_state_text());
}

}  // namespace vdoc
