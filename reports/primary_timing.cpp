// The primary timing report (0x8F-AB): time of week, UTC offset, timing
// flags and calendar time, checked and applied to the state; its observers
// of reports/: the time panel and the log's time comments.
#include <chrono>

#include "display/drawn_block.h"
#include "display/format_text.h"
#include "display/panel_text.h"
#include "display/video.h"
#include "log/log.h"
#include "reports/panels.h"
#include "reports/timing_check.h"
#include "reports/timing_reports.h"
#include "reports/week_rollover.h"
#include "serial/com.h"
#include "state/counters.h"
#include "state/panels_state.h"
#include "state/rcvr_status.h"
#include "state/timing_state.h"

namespace vdoc {

namespace {

// Time status in row 0: the first entry whose bit is set (bit 0 always
// matches the last one).
struct TimeStatus {
  uint8_t bit;
  const char* text;
  uint8_t colour;
};
constexpr TimeStatus time_status[] = {
    {0x04, "NO time avail", LIGHT_RED}, {0x08, "NO UTC offset", LIGHT_RED}, {0x10, "USER set time", YELLOW},
    {0x01, "UTC time OK  ", GREEN},  {0x00, "GPS time OK  ", GREEN},
};

bool time_fields_plausible(const PrimaryReport& p) {
  return p.tow <= 604801 && p.seconds <= 61 && p.minutes <= 60 && p.hours <= 24 && p.day >= 1 && p.day <= 31 &&
         p.month >= 1 && p.month <= 12;
}

// Moves a date reported 1024 weeks (or a multiple) too early into place.
void correct_rollover(PrimaryReport& p) {
  const uint32_t seconds_of_day = p.hours * 3600u + p.minutes * 60u + p.seconds;
  const int cycles = rollover_cycles(p.year, p.month, p.day, seconds_of_day, com_live_receiver(),
                                     std::chrono::system_clock::now());
  add_rollover_cycles(cycles, p.year, p.month, p.day);
  p.week = static_cast<uint16_t>(p.week + cycles * ROLLOVER_WEEKS);
}

// The clock and the time of week change every second: fields of known
// width, formatted only when the screen is read.
void clock_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "%02d:%02d:%02d %s", static_cast<int>(v.n[0] & 0xFF),
               static_cast<int>(v.n[0] >> 8 & 0xFF), static_cast<int>(v.n[0] >> 16 & 0xFF), v.n[1] ? "UTC" : "GPS");
}
void tow_text(const FieldValues& v, char* out) {
  format_textf(out, FIELD_TEXT_SIZE, "TOW:%7lu", static_cast<unsigned long>(v.n[0]));
}

// The time status in row 0 and the time panel below it, from rcvr_status.
void show_time_panel() {
  const RcvrStatus& r = rcvr_status;
  draw_block(panels.flags_block, std::array<uint64_t, 1>{r.timing_flags}, [&] {
    for (const TimeStatus& t : time_status) {
      if ((r.timing_flags & t.bit) || t.bit == 0) {
        draw_text(0, 0, t.colour, t.text);
        break;
      }
    }
  });
  const bool utc = (r.timing_flags & FLAG_UTC) != 0;
  if (r.hours < 100 && r.minutes < 100 && r.seconds < 100)  // two digits each
    draw_field_later(1, 0, 12, GREY, clock_text, {{}, {r.hours | r.minutes << 8 | r.seconds << 16, utc, 0}});
  else
    draw_textf(1, 0, GREY, "%02d:%02d:%02d %s", r.hours, r.minutes, r.seconds, utc ? "UTC" : "GPS");
  const uint64_t date = r.day | r.month << 8 | static_cast<uint64_t>(r.year) << 16;
  draw_block(panels.date_block, std::array<uint64_t, 2>{date, r.week}, [&] {
    draw_textf(2, 0, GREY, "%02d %s %04d", r.day, month_name(r.month), r.year);
    draw_textf(3, 0, GREY, "Week: %5u", static_cast<unsigned>(r.week));
  });
  draw_field_if(r.tow < 10000000, 4, 0, 11, GREY, tow_text, {{}, {static_cast<long>(r.tow), 0, 0}});
  draw_block(panels.offset_block, std::array<uint64_t, 1>{static_cast<uint16_t>(r.utc_offset)},
             [&] { draw_textf(5, 0, GREY, "UTC ofs:%3d", r.utc_offset); });
}

}  // namespace

PrimaryReport read_primary_timing(tsip::FieldReader& f) {
  PrimaryReport p;
  p.tow = f.u32();
  p.week = f.u16();
  p.utc_offset = f.i16();
  p.flags = f.u8();
  p.seconds = f.u8();
  p.minutes = f.u8();
  p.hours = f.u8();
  p.day = f.u8();
  p.month = f.u8();
  p.year = f.u16();
  return p;
}

namespace {

// Takes the report over into rcvr_status: what that changed.
PrimaryApplied take_over(const PrimaryReport& p) {
  RcvrStatus& r = rcvr_status;
  TimingState& t = timing;
  r.tow = p.tow;
  r.week = p.week;
  r.seconds = p.seconds;
  r.minutes = p.minutes;
  r.hours = p.hours;
  r.day = p.day;
  r.month = p.month;
  r.year = p.year;
  r.timing_flags = p.flags;
  PrimaryApplied a;
  a.outcome = REPORT_TAKEN;
  a.reference_changed = ((p.flags ^ t.previous_flags) & FLAG_UTC) != 0;
  t.previous_flags = p.flags;
  a.leap_second = p.seconds > 59 || (p.seconds == 0 && t.previous_seconds == 0);
  t.previous_seconds = p.seconds;
  a.utc_offset_changed = r.utc_offset != UTC_OFFSET_UNKNOWN && p.utc_offset != r.utc_offset;
  a.utc_offset = p.utc_offset;
  r.utc_offset = p.utc_offset;
  return a;
}

}  // namespace

PrimaryApplied apply_primary_timing(PrimaryReport p, bool clean) {
  PrimaryApplied a;
  if (!clean) return a;
  // A time that cannot be true (a byte spoiled on the line) is counted bad
  // and not used: no row is written with it.
  a.outcome = REPORT_REFUSED;
  bool plausible = time_fields_plausible(p);
  if (plausible) {
    correct_rollover(p);
    plausible = p.year >= 2008 && p.year <= 2100;
  }
  TimingState& t = timing;
  TimeVerdict verdict = TimeVerdict::FIELD_RANGE;
  if (plausible) {
    const ReportedTime rt{p.tow, p.utc_offset, p.flags, p.hours, p.minutes, p.seconds, p.day, p.month, p.year};
    verdict = check_reported_time(t.time_track, rt, counters.com_reconnects != t.track_reconnects);
    t.time_track = next_time_track(t.time_track, rt, verdict);
  }
  if (!time_taken(verdict)) {
    ++counters.bad_packet_count;
    return a;
  }
  t.track_reconnects = counters.com_reconnects;
  a = take_over(p);
  a.time_jumped = time_discontinuous(verdict);
  return a;
}

void note_time_taken(const PrimaryApplied& a) {
  if (a.outcome == REPORT_REFUSED) {
    log_time_refused();
    return;
  }
  if (a.time_jumped) log_time_jumped();
  log_time_taken();
}

void write_time_comments(const PrimaryApplied& a) {
  // A new time reference starts a new header in the log.
  if (a.reference_changed) log_reopen();
  if (a.leap_second) log_leap_second();
  if (a.utc_offset_changed && log_state.log_file) log_utc_offset(a.utc_offset);
}

void mark_time_panel(const PrimaryApplied&) { mark_panel(show_time_panel); }

}  // namespace vdoc
