// The satellite panel: one row per listed
// satellite, green when it is used in the fix, yellow otherwise.
#include "reports/satellites.h"

#include <cstring>

#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "reports/panels.h"
#include "screen/layout.h"
#include "state/options.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr int PANEL_WIDTH = 66;  // the widest row, with the CLOCK BIAS column
constexpr int HEADING_ROW = 12;
constexpr int RAISED_HEADING_ROW = 10;  // 12-channel layout on a 600-pixel screen

constexpr const char heading_8ch[] = "PRN  AZ     EL     DOPPLER   CARRIER    %s   CLOCK BIAS    ACCU";
constexpr const char heading_12ch[] = "PRN  AZ     EL     DOPPLER   CARRIER    %s   ACCU";
// The carrier column is a fitted_number of 8 characters: its shown range
// reaches below -9999.99.
constexpr const char row_8ch[] = " %02d  %5.1f  %-5.1f  %8.2f  %s  %5.1f  %12.5g  %-6.2f";
constexpr const char row_12ch[] = " %02d  %5.1f  %-5.1f  %8.2f  %s  %5.1f  %-6.2f";

// The shown columns and the range outside of which (or for NaN) a column
// shows 0; the stored value is left as it is.
struct ShownRange {
  float SatInfo::*field;
  double low, high;
  bool low_included, high_included;
};

enum Column { AZ, EL, DOPPLER, CARRIER, SIGNAL, BIAS, ACCU, COLUMNS };

constexpr ShownRange shown_ranges[COLUMNS] = {
    {&SatInfo::azimuth, 0, 360, true, true},
    {&SatInfo::elevation, 0, 360, true, true},
    {&SatInfo::doppler, -10000, 10000, false, false},
    {&SatInfo::code_phase, -100000, 100000, false, false},
    {&SatInfo::signal, 0, 100, true, false},
    {&SatInfo::sat_bias, -0.000001, 0.000001, true, true},
    {&SatInfo::ura, 0, 100, true, false},
};

double shown_value(const SatInfo& s, const ShownRange& r) {
  const double v = s.*r.field;
  const bool above_low = r.low_included ? v >= r.low : v > r.low;
  const bool below_high = r.high_included ? v <= r.high : v < r.high;
  return above_low && below_high ? v : 0.0;  // false for NaN as well
}

int heading_row() {
  return satellites.rcvr_12ch && screen_layout.screen_height <= 600 ? RAISED_HEADING_ROW : HEADING_ROW;
}

// The last PANEL_WIDTH characters of blank_line.
const char* panel_blank() {
  const size_t len = std::strlen(blank_line);
  return blank_line + (len > PANEL_WIDTH ? len - PANEL_WIDTH : 0);
}

static_assert(COLUMNS == SAT_SHOWN_COLUMNS);

const char* row_text(SatRowText& t, int prn, const double (&v)[COLUMNS]) {
  // Compared bit for bit: -0.0 is shown with its sign.
  if (t.prn == prn && t.twelve == satellites.rcvr_12ch && std::memcmp(t.v, v, sizeof v) == 0) return t.text;
  const std::string carrier = fitted_number(v[CARRIER], 8, 2);
  if (satellites.rcvr_12ch)
    format_textf(t.text, sizeof t.text, row_12ch, prn, v[AZ], v[EL], v[DOPPLER], carrier.c_str(), v[SIGNAL], v[ACCU]);
  else
    format_textf(t.text, sizeof t.text, row_8ch, prn, v[AZ], v[EL], v[DOPPLER], carrier.c_str(), v[SIGNAL], v[BIAS],
                 v[ACCU]);
  t.prn = prn;
  t.twelve = satellites.rcvr_12ch;
  std::memcpy(t.v, v, sizeof v);
  return t.text;
}

// shown: the row's place below the heading, from 0.
void draw_sat_row(int prn, int row, int shown) {
  const SatInfo& s = satellites.sat_info[prn];
  double v[COLUMNS];
  for (int c = 0; c < COLUMNS; ++c) v[c] = shown_value(s, shown_ranges[c]);
  const char* text = row_text(satellites.row_texts[shown], prn, v);
  draw_field(row, 0, PANEL_WIDTH, s.fix_prn > 0 ? GREEN : YELLOW, text);
}

// Calls f(prn) for each listed PRN that gets a panel row, in row order:
// PRNs beyond sat_rows get none.
template <typename F>
void for_each_shown_prn(F f) {
  int shown = 0;
  for (int prn = 1; prn <= MAX_PRN && shown < satellites.sat_rows; ++prn) {
    if (satellites.sat_info[prn].listed != SAT_LISTED) continue;
    ++shown;
    f(prn);
  }
}

// The 12-channel rows are narrower than the 8-channel ones they replace:
// the old panel is cleared so no CLOCK BIAS text is left beside them.
void clear_8ch_panel() {
  for (int row = HEADING_ROW; row <= HEADING_ROW + SAT_ROWS_8CH; ++row) draw_text(row, 0, GREY, panel_blank());
}

}  // namespace

ShownSat shown_sat(const SatInfo& s) {
  return {shown_value(s, shown_ranges[AZ]),      shown_value(s, shown_ranges[EL]),
          shown_value(s, shown_ranges[DOPPLER]), shown_value(s, shown_ranges[CARRIER]),
          shown_value(s, shown_ranges[SIGNAL]),  shown_value(s, shown_ranges[BIAS]),
          shown_value(s, shown_ranges[ACCU])};
}

SatInfo& sat_record(int prn) { return satellites.sat_info[prn >= 1 && prn <= MAX_PRN ? prn : 0]; }

void select_12ch_layout() {
  const bool news = !satellites.rcvr_12ch;
  // The panels waiting to be painted belong to the old layout: they are
  // painted before it changes, and the clearing is marked before any panel
  // of the new one.
  if (news) draw_marked_panels();
  satellites.rcvr_12ch = true;
  satellites.sat_rows = SAT_ROWS_12CH;
  if (news) mark_panel(clear_8ch_panel);
}

void count_used_sats() {
  SatelliteState& s = satellites;
  const uint32_t previous_mask = s.used_sat_mask;
  s.used_sat_count = 0;
  s.used_sat_mask = 0;
  for_each_shown_prn([](int prn) {
    SatelliteState& t = satellites;
    if (t.sat_info[prn].fix_prn <= 0) return;
    t.used_sat_mask |= 1u << (prn - 1);
    ++t.used_sat_count;
  });
  if (s.used_sat_mask != previous_mask) s.pending_sat_change = static_cast<uint8_t>(s.used_sat_count | 0x80);
}

void show_sat_table() {
  int row = heading_row();
  char text[96];
  format_textf(text, sizeof text, satellites.rcvr_12ch ? heading_12ch : heading_8ch, satellites.signal_units);
  draw_field(row++, 0, PANEL_WIDTH, GREY, text);

  int shown = 0;
  for_each_shown_prn([&](int prn) {
    draw_sat_row(prn, row++, shown);
    ++shown;
  });
  for (; shown + 1 <= satellites.sat_rows; ++shown, ++row) {
    draw_text(row, 0, GREY, panel_blank());
    draw_text(row, 0, GREY, " ..");
  }
}

}  // namespace vdoc
