#include "core/no_data.h"

#include <chrono>

#include "core/service_status.h"
#include "display/video.h"
#include "platform/device_sharing.h"
#include "platform/events.h"
#include "reports/identity.h"
#include "serial/com.h"
#include "state/receiver_link.h"

namespace vdoc {

bool no_receiver_data = false;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int NOTICE_ROW = 5;  // beside the firmware block, where the help hint goes
constexpr uint8_t NOTICE_COLOUR = LIGHT_RED;
constexpr uint8_t HINT_COLOUR = LIGHT_BLUE;

Clock::time_point last_report;
uint8_t shown_link = LINK_UP;  // the link state the notice shows

// The notice, of one width: a server that answers while its receiver does
// not is told apart from silence.
void draw_notice() {
  shown_link = receiver_link.load();
  draw_text(NOTICE_ROW, IDENTITY_COL, NOTICE_COLOUR,
            shown_link == LINK_NO_DATA ? "Connected, no rcvr data  " : "No data from the receiver");
}
// A report came since the last check: the clock is read at the checks only,
// not once per report.
bool report_since_check = false;

}  // namespace

void reset_no_data() {
  last_report = Clock::time_point{};
  report_since_check = false;
  no_receiver_data = false;
  shown_link = LINK_UP;
}

void no_data_start() {
  last_report = Clock::now();
  report_since_check = false;
  no_receiver_data = false;
}

void no_data_report_seen() {
  report_since_check = true;
  if (!no_receiver_data) return;
  no_receiver_data = false;
  // The hint is what this place shows once the receiver has answered.
  draw_text(NOTICE_ROW, IDENTITY_COL, HINT_COLOUR, "Press SPACE for help     ");
  event_report(EVENT_DATA, EVENT_INFO, "data from the receiver again");
  service_status_update(false);
}

int no_data_check() {
  const Clock::time_point now = Clock::now();
  if (report_since_check) {
    last_report = now;
    report_since_check = false;
  }
  if (no_receiver_data) {
    if (receiver_link.load() != shown_link) draw_notice();
    return -1;
  }
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_report).count();
  if (quiet < NO_DATA_MS) return static_cast<int>(NO_DATA_MS - quiet);
  no_receiver_data = true;
  draw_notice();
  event_report(EVENT_DATA, EVENT_WARNING, "no data from the receiver for %d s", NO_DATA_MS / 1000);
  note_device_sharers(com_device_name(), "while no data comes");
  service_status_update(false);
  return -1;
}

}  // namespace vdoc
