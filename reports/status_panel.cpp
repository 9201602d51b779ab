/*
 * Paints the receiver's mode, survey, discipline, measurement and alarm areas as text from
 * rcvr_status. Applying a supplemental report stores the new state and calls note_holdover, and
 * show_status_panel is marked for painting separately. Slow-changing areas go through draw_block
 * with a key packed from the values they show, while the measurements go out as single fields of
 * fixed width. Texts sharing a place are padded to one length, because a shorter one would leave
 * the tail of the last behind.
 */
#include "reports/status_panel.h"

#include <cmath>

#include "display/code_text_tables.h"
#include "display/drawn_block.h"
#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "reports/position.h"
#include "reports/satellites.h"
#include "state/panels_state.h"
#include "state/rcvr_status.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

constexpr uint16_t MINOR_SURVEY = 0x0020;
constexpr uint16_t MINOR_OSC_AGE = 0x0001;
constexpr uint16_t MINOR_UNDEFINED = 0xF000;
constexpr uint16_t CRITICAL_OSC = 0x0010;
// Codes of the IBM PC character set (code page 437), where 24 and 25 are drawn as arrows; other
// character sets differ.
constexpr char DEGREE = static_cast<char>(248);
constexpr char UP_ARROW = 24, DOWN_ARROW = 25;

// Survey texts are 13 wide and end before column 40; discipline texts are at most 20 wide and end
// before 66. The measurements reach past column 24, but on rows above status_row().
constexpr int SURVEY_COL = 24, DISC_COL = 40, MEASURE_COL = 15, ALARM_COL = 66;

void draw_survey_block(int s) {
  const RcvrStatus& r = rcvr_status;
  const bool surveying = (r.minor_alarms & MINOR_SURVEY) != 0;
  const uint8_t colour = surveying ? YELLOW : DARK_GREY;
  draw_text(s, SURVEY_COL, surveying ? LIGHT_RED : DARK_GREY, surveying ? "Doing Survey:" : "Survey data: ");
  draw_textf(s + 1, SURVEY_COL, colour, "Samples:%5lu", static_cast<unsigned long>(r.survey_length));
  draw_textf(s + 2, SURVEY_COL, colour, "Progress:%3u%%", static_cast<unsigned>(r.survey_progress));
  draw_text(s + 3, SURVEY_COL, colour, r.survey_save ? "Save position" : "Dont save pos");
}

void draw_discipline_block(int s) {
  const RcvrStatus& r = rcvr_status;
  draw_text(s, DISC_COL, GREY, "Discipline mode:");
  draw_code_text(s + 1, DISC_COL, disc_mode_texts, r.disc_mode);

  // Red during a holdover, yellow after one has been latched, green otherwise.
  const uint8_t colour = in_holdover(r.disc_mode) ? LIGHT_RED : panels.holdover_seen ? YELLOW : GREEN;
  // Always 20 characters: a long count cuts the unit word off.
  char text[64];
  // The padding makes at least 28 characters, so the cut at 20 falls inside the text. 86400 just
  // fits as "Holdover: 86400 secs"; a ten-digit count loses the whole unit.
  format_textf(text, sizeof text, "Holdover: %lu secs            ", static_cast<unsigned long>(r.holdover_secs));
  text[20] = 0;
  draw_text(s + 2, DISC_COL, colour, text);

  draw_code_text(s + 3, DISC_COL, gps_status_texts, r.gps_status);
}

// Grey from 10 up to but not including 50, yellow from 0 and up to 60, red beyond; 50 is yellow
// and 60 red.
uint8_t temperature_colour(float t) {
  if (t < 0.0f || t >= 60.0f) return LIGHT_RED;
  if (t < 10.0f || t >= 50.0f) return YELLOW;
  return GREY;
}

// The measurements change every second: drawn as fields of known width,
// formatted only when the screen is read.
void dac_text(const FieldValues& v, char* out) { format_textf(out, FIELD_TEXT_SIZE, "DAC:%11.6f V", v.x[0]); }
void temperature_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "Temp:%10.6f %cC", v.x[0], DEGREE);
}
// n[0] carries the mark as a character code. The fitted number is 11 wide, making 3 + 1 + 11 + 4 =
// 19, the width draw_measurements passes.
void osc_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "Osc%c%s ppb", static_cast<char>(v.n[0]), fitted_number(v.x[0], 11, 6).c_str());
}
void pps_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "PPS%c%s ns", static_cast<char>(v.n[0]), fitted_number(v.x[0], 11, 6).c_str());
}

// Whether "%width.6f" of v is width characters: finite, and short enough
// that rounding cannot add a digit.
bool fits_fixed(double v, double below) { return std::isfinite(v) && std::fabs(v) < below; }

void draw_measurements() {
  const RcvrStatus& r = rcvr_status;
  draw_block(panels.activity_block, std::array<uint64_t, 1>{r.disc_activity}, [&] {
    draw_code_text(0, MEASURE_COL, disc_activity_texts, r.disc_activity);
  });
  const uint8_t dac_colour = (r.critical_alarms & CRITICAL_OSC) ? LIGHT_RED : (r.minor_alarms & MINOR_OSC_AGE) ? YELLOW : GREY;
  // "%11.6f": a sign and three digits; "%10.6f": a sign and two digits.
  draw_field_if(fits_fixed(r.dac_voltage, 999), 1, MEASURE_COL, 17, dac_colour, dac_text, {{r.dac_voltage, 0}, {}});
  // The limit is 99, not 100, because -99.9999999 would round to -100.000000, 11 characters in a
  // field of 10.
  draw_field_if(fits_fixed(r.temperature, 99), 2, MEASURE_COL, 18, temperature_colour(r.temperature),
                temperature_text, {{r.temperature, 0}, {}});
  // A 12-channel receiver gets a plain colon, whatever osc_edge holds.
  const char osc_mark = rcvr_12ch ? ':' : r.osc_edge == 0 ? UP_ARROW : DOWN_ARROW;
  // The offsets have no range: held to their fields, clear of the log
  // label and the identity block to their right.
  draw_field_later(3, MEASURE_COL, 19, GREY, osc_text, {{r.osc_offset, 0}, {osc_mark, 0, 0}});
  const char pps_mark = r.pps_edge == 0 ? UP_ARROW : DOWN_ARROW;
  draw_field_later(4, MEASURE_COL, 18, r.pps_output_on ? GREY : YELLOW, pps_text, {{r.pps_offset, 0}, {pps_mark, 0, 0}});
}

// Rows follow table order, set or not, so inserting a line moves all those below it.
void draw_alarm_rows(std::span<const AlarmLine> lines, int first_row, uint16_t word) {
  for (const AlarmLine& line : lines) {
    const AlarmShown& shown = alarm_shown(line, word);
    draw_text(first_row++, ALARM_COL, shown.colour, shown.panel);
  }
}

void draw_alarms() {
  const RcvrStatus& r = rcvr_status;
  // Critical bits fill the low 16 and minor bits the next 16: 0x0010 and 0x0001 give 0x00010010.
  // The cast comes before the shift, which could otherwise overflow an int.
  draw_block(panels.alarm_block, std::array<uint64_t, 1>{r.critical_alarms | static_cast<uint64_t>(r.minor_alarms) << 16}, [&] {
    draw_alarm_rows(critical_alarm_lines, 0, r.critical_alarms);
    draw_alarm_rows(minor_alarm_lines, 6, r.minor_alarms);
    if (r.minor_alarms & MINOR_UNDEFINED)
      draw_textf(16, ALARM_COL, LIGHT_RED, "Alarm?: %04X  ", static_cast<unsigned>(r.minor_alarms & 0xFC00));
    else
      draw_text(16, ALARM_COL, GREY, "              ");
  });
}

}  // namespace

// Runs as each report is applied, not when painting, so a holdover that ends before the next paint
// still counts.
void note_holdover() {
  if (in_holdover(rcvr_status.disc_mode)) panels.holdover_seen = true;
}

int status_row() { return (screen_layout.screen_height <= 600 && rcvr_12ch) ? 6 : 7; }

void show_status_panel() {
  const int s = status_row();
  const RcvrStatus& r = rcvr_status;
  // The row is part of the key because it can move from 7 to 6 once the receiver proves to have 12
  // channels.
  draw_block(panels.mode_block, std::array<uint64_t, 1>{static_cast<uint64_t>(s) << 8 | r.rcvr_mode}, [&] {
    draw_code_text(s, 0, rcvr_mode_texts, r.rcvr_mode);
  });
  show_position();
  // Holds every value the two blocks below paint from; one added there belongs here too. Each has
  // its own bits: row 7, surveying, at 50% gives 0x322007 in the low 24.
  const std::array<uint64_t, 3> survey_key{
      static_cast<uint64_t>(s) | static_cast<uint64_t>(r.minor_alarms & MINOR_SURVEY) << 8 |
          static_cast<uint64_t>(r.survey_progress) << 16 | static_cast<uint64_t>(r.survey_save) << 24 |
          static_cast<uint64_t>(r.disc_mode) << 32 | static_cast<uint64_t>(r.gps_status) << 40 |
          static_cast<uint64_t>(panels.holdover_seen) << 48,
      r.survey_length, r.holdover_secs};
  draw_block(panels.survey_block, survey_key, [&] {
    draw_survey_block(s);
    draw_discipline_block(s);
  });
  draw_measurements();
  draw_alarms();
}

}  // namespace vdoc
