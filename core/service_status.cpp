#include "core/service_status.h"

#include <cstdint>
#include <cstdio>

#include "core/no_data.h"
#include "display/code_text_tables.h"
#include "platform/service_notify.h"
#include "state/lock_state_told.h"
#include "state/rcvr_status.h"

namespace vdoc {

std::string lock_state_text() {
  if (no_data_watch.no_receiver_data) return "No data from the receiver";
  if (!lock_state_told.status_known) return "Waiting for the receiver";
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

void service_status_update(bool after_report) {
  lock_state_told.status_known = lock_state_told.status_known || after_report;
  const RcvrStatus& r = rcvr_status;
  const uint64_t inputs = static_cast<uint64_t>(no_data_watch.no_receiver_data) |
                          static_cast<uint64_t>(lock_state_told.status_known) << 1 |
                          static_cast<uint64_t>(r.disc_activity) << 8 | static_cast<uint64_t>(r.disc_mode) << 16 |
                          static_cast<uint64_t>(r.gps_status) << 24 | static_cast<uint64_t>(r.critical_alarms) << 32;
  if (inputs == lock_state_told.status_inputs) return;
  lock_state_told.status_inputs = inputs;
  service_status(lock_state_text());
}

}  // namespace vdoc
