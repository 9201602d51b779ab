#include "core/service_status.h"

#include <cstdio>

#include "core/no_data.h"
#include "log/log_texts.h"
#include "platform/service_notify.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

bool status_known = false;  // a status report has been accepted

}  // namespace

std::string lock_state_text() {
  if (no_receiver_data) return "No data from the receiver";
  if (!status_known) return "Waiting for the receiver";
  const RcvrStatus& r = rcvr_status;
  std::string text = code_text(log_disc_activity, r.disc_activity) + ", " + code_text(log_disc_modes, r.disc_mode) +
                     "; GPS: " + code_text(log_gps_status, r.gps_status);
  if (r.critical_alarms != 0) {
    char alarms[40];
    std::snprintf(alarms, sizeof alarms, "; critical alarms %04X", r.critical_alarms);
    text += alarms;
  }
  return text;
}

void reset_service_status() {
  status_known = false;
  reset_service_notify();
}

void service_status_update(bool after_report) {
  status_known = status_known || after_report;
  service_status(lock_state_text());
}

}  // namespace vdoc
