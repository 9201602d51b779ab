// Version, health and configuration reports: the identity block and the
// 12-channel layout switch. Each report is read whole and checked for its
// length and end before anything is kept.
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

// Room of each line of the block: the widest text any field value can give,
// up to the alarm column.
constexpr int IDENTITY_WIDTH = 28;

// One firmware of the software version report, in payload order.
FirmwareVersion read_firmware(tsip::FieldReader& f) {
  FirmwareVersion v;
  v.major = f.u8();
  v.minor = f.u8();
  v.month = f.u8();
  v.day = f.u8();
  v.year = f.u8();
  return v;
}

// One firmware line of the block, after "App:" or "GPS:".
void draw_firmware_line(int row, const char* label, const FirmwareVersion& f) {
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

VersionReport read_version_report(tsip::FieldReader& f) {
  VersionReport r;
  r.sub_code = f.u8();
  if (r.sub_code == VERSION_TEXT) {
    f.skip(8);  // versions and date, not shown
    f.skip(f.u8());
  } else if (r.sub_code == HARDWARE_VERSION) {
    r.serial = f.u32();
    r.mfg_day = f.u8();
    r.mfg_month = f.u8();
    r.mfg_year = f.u16();
    r.mfg_hour = f.u8();
    r.hardware_code = f.u16();
    f.skip(f.u8());
  }
  return r;
}

SoftwareVersionReport read_software_version(tsip::FieldReader& f) {
  SoftwareVersionReport r;
  r.app = read_firmware(f);
  r.gps = read_firmware(f);
  return r;
}

void show_mfg_lines() {
  const RcvrIdentity& id = rcvr_identity;
  char text[64];
  format_textf(text, sizeof text, "Mfg: %02d:00  %02d %s %04d", id.mfg_hour, id.mfg_day, month_name(id.mfg_month),
               id.mfg_year);
  draw_field(2, IDENTITY_COL, IDENTITY_WIDTH, GREY, text);
  format_textf(text, sizeof text, "Ser: %2d.%-8lu", id.serial_prefix, static_cast<unsigned long>(id.serial));
  draw_field(3, IDENTITY_COL, IDENTITY_WIDTH, GREY, text);
}

void decode_version_report() {
  const VersionReport r = read_version_report(packet_fields());
  if (!packet_end_clean()) return;
  select_12ch_layout();
  if (r.sub_code != HARDWARE_VERSION) return;
  RcvrIdentity& id = rcvr_identity;
  id.have_serial = true;
  id.serial_prefix = r.hardware_code;
  id.serial = r.serial;
  id.mfg_hour = r.mfg_hour;
  id.mfg_day = r.mfg_day;
  id.mfg_month = r.mfg_month;
  id.mfg_year = r.mfg_year;
  mark_panel(show_mfg_lines);
}

void decode_report_42() { drop_report(16); }
void decode_report_43() { drop_report(20); }
void decode_report_bb() { drop_report(40); }

void decode_software_version() {
  const SoftwareVersionReport r = read_software_version(packet_fields());
  if (!packet_end_clean()) return;
  rcvr_identity.have_versions = true;
  rcvr_identity.app = r.app;
  rcvr_identity.gps = r.gps;
  mark_panel(show_firmware_lines);
}

void decode_health() {
  drop_report(2);
  if (tsip_state.pkt_flags == 0) select_12ch_layout();
}

}  // namespace vdoc
