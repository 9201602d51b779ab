// Version, health and configuration reports: the identity block and the
// 12-channel layout switch.
#include "reports/panels.h"
#include "reports/identity.h"

#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "reports/decoders.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"
#include "state/rcvr_identity.h"
#include "state/rcvr_status.h"

namespace vdoc {

namespace {

constexpr uint8_t VERSION_TEXT = 0x81;
// Room of each line of the block: the widest text any field value can give,
// up to the alarm column.
constexpr int IDENTITY_WIDTH = 28;
constexpr uint8_t HARDWARE_VERSION = 0x83;

using Firmware = FirmwareVersion;

// One firmware of the software version report, in payload order.
Firmware read_firmware() {
  Firmware f;
  f.major = read_byte();
  f.minor = read_byte();
  f.month = read_byte();
  f.day = read_byte();
  f.year = read_byte();
  return f;
}

// One firmware line of the block, after "App:" or "GPS:".
void draw_firmware_line(int row, const char* label, const Firmware& f) {
  char text[64];
  format_textf(text, sizeof text, "%s %2d.%-2d  %02d %s %02d", label, f.major, f.minor, f.day,
               month_name(f.month), f.year + 2000);
  draw_field(row, IDENTITY_COL, IDENTITY_WIDTH, GREY, text);
}

// Rows 0 and 1 of the block and the help hint under it, from rcvr_identity.
void show_firmware_lines() {
  draw_firmware_line(0, "App:", rcvr_identity.app);
  draw_firmware_line(1, "GPS:", rcvr_identity.gps);
  draw_text(5, IDENTITY_COL, LIGHT_BLUE, "Press SPACE for help");
}

}  // namespace

void show_mfg_lines() {
  const RcvrIdentity& id = rcvr_identity;
  char text[64];
  format_textf(text, sizeof text, "Mfg: %02d:00  %02d %s %04d", id.mfg_hour, id.mfg_day, month_name(id.mfg_month),
               id.mfg_year);
  draw_field(2, IDENTITY_COL, IDENTITY_WIDTH, GREY, text);
  format_textf(text, sizeof text, "Ser: %2d.%-8lu", id.serial_prefix, static_cast<unsigned long>(id.serial));
  draw_field(3, IDENTITY_COL, IDENTITY_WIDTH, GREY, text);
}

// Read into a copy that replaces rcvr_identity only when the packet is clean.
void decode_version_report() {
  const uint8_t sub_code = read_byte();
  RcvrIdentity id = rcvr_identity;
  if (sub_code == VERSION_TEXT) {
    drop_bytes(8);  // versions, date, not shown
    drop_counted(read_byte());
  } else if (sub_code == HARDWARE_VERSION) {
    id.serial = read_long();
    id.mfg_day = read_byte();
    id.mfg_month = read_byte();
    id.mfg_year = read_word();
    id.mfg_hour = read_byte();
    id.serial_prefix = read_word();  // the hardware code
    drop_counted(read_byte());
  }
  check_packet_end();
  if (pkt_flags != 0) return;
  select_12ch_layout();
  if (sub_code == HARDWARE_VERSION) {
    id.have_serial = true;
    rcvr_identity = id;
    mark_panel(show_mfg_lines);
  }
}

void decode_report_42() { drop_report(16); }
void decode_report_43() { drop_report(20); }
void decode_report_bb() { drop_report(40); }

void decode_software_version() {
  const Firmware app = read_firmware();
  const Firmware gps = read_firmware();
  check_packet_end();
  if (pkt_flags != 0) return;
  rcvr_identity.have_versions = true;
  rcvr_identity.app = app;
  rcvr_identity.gps = gps;
  mark_panel(show_firmware_lines);
}

void decode_health() {
  drop_report(2);
  if (pkt_flags == 0) select_12ch_layout();
}

}  // namespace vdoc
