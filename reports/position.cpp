#include "reports/panels.h"
#include "reports/position.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "display/drawn_block.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "reports/decoders.h"
#include "reports/report_fields.h"
#include "reports/satellites.h"
#include "reports/status_panel.h"
#include "state/position_state.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"
#include "tsip/reader.h"

namespace vdoc {

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308238;
constexpr uint16_t MINOR_SURVEY = 0x0020, MINOR_SAVED_POSITION_BAD = 0x0200;

const char* on_off(uint8_t flag) { return flag ? "ON " : "OFF"; }

}  // namespace

void show_position() {
  const int row = status_row();
  const RcvrStatus& r = rcvr_status;
  const uint8_t colour = (r.minor_alarms & (MINOR_SURVEY | MINOR_SAVED_POSITION_BAD)) ? YELLOW : GREY;
  // The coordinates compared bit for bit.
  const std::array<uint64_t, 4> key{static_cast<uint64_t>(row) << 8 | colour, std::bit_cast<uint64_t>(r.latitude),
                                    std::bit_cast<uint64_t>(r.longitude), std::bit_cast<uint64_t>(r.altitude)};
  draw_block(position_state.position_block, key, [&] {
    const char lat_suffix[] = {static_cast<char>(248), ' ', r.latitude < 0 ? 'S' : 'N', 0};
    const char lon_suffix[] = {static_cast<char>(248), ' ', r.longitude < 0 ? 'W' : 'E', 0};
    draw_textf(row + 1, 0, colour, "Lat: %12.8lf%s", std::fabs(r.latitude * DEGREES_PER_RADIAN), lat_suffix);
    draw_textf(row + 2, 0, colour, "Lon: %12.8lf%s", std::fabs(r.longitude * DEGREES_PER_RADIAN), lon_suffix);
    draw_textf(row + 3, 0, colour, "Alt: %13.9lf m ", r.altitude);
  });
}

void show_filter_panel() {
  const int row = screen_layout.filter_row, col = screen_layout.filter_col;
  draw_text(row, col, GREY, "Filters:");
  const PositionState& f = position_state;
  draw_textf(row + 1, col, GREY, "PV:      %s", on_off(f.pv_filter));
  draw_textf(row + 2, col, GREY, "STATIC:  %s", on_off(f.static_filter));
  draw_textf(row + 3, col, GREY, "ALTITUDE:%s", on_off(f.alt_filter));
  draw_textf(row + 4, col, satellites.rcvr_12ch ? GREY : DARK_GREY, "KALMAN:  %s", on_off(f.kalman_filter));
}

IoOptionsReport read_io_options(tsip::FieldReader& f) {
  IoOptionsReport r;
  f.skip(3);  // position, velocity and timing options
  r.auxiliary = f.u8();
  return r;
}

FilterReport read_filter_config(tsip::FieldReader& f) {
  FilterReport r;
  r.pv = f.u8();
  r.stat = f.u8();
  r.alt = f.u8();
  r.kalman = f.u8();
  return r;
}

LlaFixReport read_lla_fix(tsip::FieldReader& f) {
  LlaFixReport r;
  r.latitude = f.f64();
  r.longitude = f.f64();
  r.altitude = f.f64();
  f.skip(8 + 4);  // clock bias, time of fix
  return r;
}

// Each report is read whole and taken over only when it is clean: a cut-off
// or overlong report would otherwise leave bytes that are not its fields in
// the settings (and key f sends the filter settings back to the receiver).

void decode_io_options() {
  const IoOptionsReport r = read_io_options(packet_fields());
  if (!packet_end_clean()) return;
  std::memcpy(satellites.signal_units, (r.auxiliary & 0x08) ? "dB " : "AMU", 4);
}

void decode_velocity_fix() { drop_report(5 * 4); }  // east, north, up, clock bias rate, time of fix

void decode_filter_config() {
  const FilterReport r = read_filter_config(packet_fields());
  if (!packet_end_clean()) return;
  PositionState& f = position_state;
  f.pv_filter = r.pv;
  f.static_filter = r.stat;
  f.alt_filter = r.alt;
  f.kalman_filter = r.kalman;
  mark_panel(show_filter_panel);
}

void decode_xyz_fix() { drop_report(4 * 8 + 4); }  // X, Y, Z, clock bias, time of fix

void decode_lla_fix() {
  const LlaFixReport r = read_lla_fix(packet_fields());
  if (!packet_end_clean()) return;
  rcvr_status.latitude = r.latitude;
  rcvr_status.longitude = r.longitude;
  rcvr_status.altitude = r.altitude;
  mark_panel(show_position);
}

}  // namespace vdoc
