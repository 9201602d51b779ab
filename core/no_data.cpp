#include "core/no_data.h"

#include <chrono>

#include "core/service_status.h"
#include "display/video.h"
#include "platform/device_sharing.h"
#include "platform/events.h"
#include "reports/identity.h"
#include "serial/com.h"
#include "state/no_data_watch.h"
#include "state/receiver_link.h"

namespace vdoc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int NOTICE_ROW = 5;  // beside the firmware block, where the help hint goes
constexpr uint8_t NOTICE_COLOUR = LIGHT_RED;
constexpr uint8_t HINT_COLOUR = LIGHT_BLUE;

// The notice, of one width: a server that answers while its receiver does
// not is told apart from silence.
void draw_notice() {
  no_data_watch.shown_link = receiver_link.load();
  draw_text(NOTICE_ROW, IDENTITY_COL, NOTICE_COLOUR,
            no_data_watch.shown_link == LINK_NO_DATA ? "Connected, no rcvr data  " : "No data from the receiver");
}
}  // namespace

void no_data_start() {
  no_data_watch.last_report = Clock::now();
  no_data_watch.report_since_check = false;
  no_data_watch.no_receiver_data = false;
}

void no_data_report_seen() {
  no_data_watch.report_since_check = true;
  if (!no_data_watch.no_receiver_data) return;
  no_data_watch.no_receiver_data = false;
  // The hint is what this place shows once the receiver has answered.
  draw_text(NOTICE_ROW, IDENTITY_COL, HINT_COLOUR, "Press SPACE for help     ");
  event_report(EVENT_DATA, EVENT_INFO, "data from the receiver again");
  service_status_update(false);
}

int no_data_check() {
  const Clock::time_point now = Clock::now();
  if (no_data_watch.report_since_check) {
    no_data_watch.last_report = now;
    no_data_watch.report_since_check = false;
  }
  if (no_data_watch.no_receiver_data) {
    if (receiver_link.load() != no_data_watch.shown_link) draw_notice();
    return -1;
  }
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - no_data_watch.last_report).count();
  if (quiet < NO_DATA_MS) return static_cast<int>(NO_DATA_MS - quiet);
  no_data_watch.no_receiver_data = true;
  draw_notice();
  event_report(EVENT_DATA, EVENT_WARNING, "no data from the receiver for %d s", NO_DATA_MS / 1000);
  note_device_sharers(com_device_name(), "while no data comes");
  service_status_update(false);
  return -1;
}

}  // namespace vdoc
