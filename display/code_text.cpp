/*
 * Looks a code up in its field's table and returns the text for one use, or formats the raw code
 * when no row matches. Labels are derived from the panel texts, so editing a panel text changes
 * the label too.
 */
#include "display/code_text.h"

#include "display/format_text.h"

namespace vdoc {

namespace {

std::string format_code(const char* format, uint8_t code) {
  char text[64];
  format_textf(text, sizeof text, format, static_cast<unsigned>(code));
  return text;
}

}  // namespace

const CodeText* find_code(const CodeTable& table, uint8_t code) {
  for (const CodeText& e : table.rows)
    if (e.code == code) return &e;
  return nullptr;
}

std::string label_text(const char* panel) {
  std::string out;
  // A blank is kept only after a non-blank, so at most one is left at the end: "ROM:  OK " becomes
  // "ROM: OK".
  for (const char* p = panel; *p; ++p)
    if (*p != ' ' || (!out.empty() && out.back() != ' ')) out += *p;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string code_label(const CodeTable& table, uint8_t code) {
  if (const CodeText* e = find_code(table, code)) return label_text(e->panel);
  return label_text(format_code(table.panel_other, code).c_str());
}

std::string code_name(const CodeTable& table, uint8_t code) {
  if (const CodeText* e = find_code(table, code)) return e->name;
  return format_code("code_%02x", code);
}

std::string code_log_text(const CodeTable& table, uint8_t code) {
  if (const CodeText* e = find_code(table, code)) return e->log;
  return format_code(table.log_other, code);
}

// The first bit wins: word 0x0006 on the antenna line gives the open text, though the short bit is
// set too.
const AlarmShown& alarm_shown(const AlarmLine& line, uint16_t word) {
  if (word & line.first.bit) return line.first.set;
  if (word & line.second.bit) return line.second.set;
  return line.clear;
}

}  // namespace vdoc
