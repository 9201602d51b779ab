// How a receiver's code or alarm bit becomes text: one row per code holds
// every text it is shown with (the panel's, the log's), its colour and a
// stable machine name; the tables themselves are in code_text_tables.h.
// The label, the one text a code has outside the screen and the log (the
// status JSON, the metrics, the hook, the service status), is the panel's
// text without its padding.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vdoc {

// One code of a status field.
struct CodeText {
  uint8_t code;
  const char* name;   // snake_case, for metric and JSON labels; never changes
  const char* panel;  // as the panel draws it, padded to the place's width
  uint8_t colour;     // the panel's colour for it
  const char* log;    // in the log's status-change lines
};

// Every code a status field has a text for, and the formats (with the code)
// for one it has none for.
struct CodeTable {
  std::span<const CodeText> rows;
  const char* panel_other;  // printf format of an unsigned code
  uint8_t other_colour;
  const char* log_other;    // printf format of an unsigned code
};

// The row of code, or null when the table has none.
const CodeText* find_code(const CodeTable& table, uint8_t code);

// A panel text without its padding, runs of blanks made one.
std::string label_text(const char* panel);
// The code's label, or the panel's fallback text for a code without a row.
std::string code_label(const CodeTable& table, uint8_t code);
// The code's machine name, or "code_4f" for a code without a row.
std::string code_name(const CodeTable& table, uint8_t code);
// The code's text in the log, or the log's fallback text.
std::string code_log_text(const CodeTable& table, uint8_t code);

// How one alarm line shows a state of its bits.
struct AlarmShown {
  const char* panel;  // as the alarm column draws it
  uint8_t colour;     // the panel's colour for it
  const char* log;    // in the log's status-change lines, trailing blanks included
};

// An alarm bit that is shown when set, with its machine name.
struct AlarmBit {
  uint16_t bit;  // 0: no bit
  const char* name;
  AlarmShown set;
};

// One line of an alarm word: the first bit's texts when it is set, else the
// second's when that one is set, else the clear texts. mask holds the bits
// the line stands for.
struct AlarmLine {
  uint16_t mask;
  AlarmBit first;
  AlarmBit second;
  AlarmShown clear;
};

const AlarmShown& alarm_shown(const AlarmLine& line, uint16_t word);

}  // namespace vdoc
