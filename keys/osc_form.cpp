/*
 * Runs a page and its entry form as a small state machine held in pending_key and osc_form.
 * osc_page_key sees each key before the other handlers: with nothing pending it takes only the
 * page key, on the open page a digit opens a group's form, and an open form keeps all keys. Typed
 * text passes check_form before the form starts confirming; Enter then sends the group, and either
 * way the form is reset and the page returns.
 */
#include "keys/osc_form.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/video.h"
#include "keys/keys.h"
#include "platform/console.h"
#include "reports/disc_params.h"
#include "reports/osc_page.h"
#include "state/disc_params.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "tsip/commands.h"

namespace vdoc {

namespace {

constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_NEWLINE = 10;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_DELETE = 127;

void open_page() {
  pending_key = OSC_PAGE_KEY;
  osc_form = OscForm{};
  if (run_switches.text_mode != 0) {
    set_write_page(1);
    clear_screen_text();
    // Page 1 is only cleared here; writing goes back to page 0 so that later text does not land on
    // it by accident.
    set_write_page(0);
  } else {
    clear_plot_text();
  }
}

// The form starts from the values the receiver reported, so that only what
// is typed over changes.
void open_form(int group) {
  OscForm& f = osc_form;
  f = OscForm{};
  f.group = group;
  const std::span<const DiscField> fields = disc_group_fields(group);
  for (size_t i = 0; i < fields.size(); ++i) {
    // A group not yet reported gets no starting values, and its fields keep the defaults of a new
    // OscForm.
    if (disc_params.known[group])
      std::snprintf(f.text[i], sizeof f.text[i], "%.*f", fields[i].decimals,
                    static_cast<double>(disc_params.reported.*fields[i].member));
  }
}

bool read_value(const char* text, float& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole text must be one number: an empty field fails, and so does "1.5e", where strtod
  // stops at the e. On failure out is left unchanged.
  if (end == text || *end != 0) return false;
  out = static_cast<float>(v);
  return true;
}

// Checks the typed values; the confirmation follows only when all are good.
void check_form() {
  OscForm& f = osc_form;
  const std::span<const DiscField> fields = disc_group_fields(f.group);
  float values[DISC_MAX_FIELDS];
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!read_value(f.text[i], values[i])) {
      std::snprintf(f.error, sizeof f.error, "%s: '%s' is not a number", fields[i].name, f.text[i]);
      // The cursor moves to the first bad field, and confirming stays false so that typing can go
      // on.
      f.field = static_cast<int>(i);
      return;
    }
  }
  if (!disc_values_allowed(f.group, values, f.error, sizeof f.error)) return;
  f.confirming = true;
}

// Sends the group, asks for it again, and waits for the receiver's answer;
// the page keeps the reported values until it comes.
void send_form() {
  const OscForm& f = osc_form;
  const std::span<const DiscField> fields = disc_group_fields(f.group);
  float values[DISC_MAX_FIELDS];
  for (size_t i = 0; i < fields.size(); ++i) {
    // The result needs no check: check_form accepted these same texts, and form_key lets nothing
    // be typed while confirming.
    read_value(f.text[i], values[i]);
    disc_params.sent.*fields[i].member = values[i];
  }
  const auto type = static_cast<uint8_t>(f.group);
  set_disc_params(type, values, static_cast<int>(fields.size()));
  request_disc_params(type);
  disc_params.waiting[f.group] = true;
  disc_params.took_other[f.group] = false;
}

// std::isdigit is defined only for unsigned char values and EOF; osc_page_key keeps the extended
// keys, 256 and up, away from here.
bool value_char(int k) { return std::isdigit(k) || k == '.' || k == '-' || k == '+' || k == 'e' || k == 'E'; }

void type_key(int k) {
  OscForm& f = osc_form;
  const int count = static_cast<int>(disc_group_fields(f.group).size());
  char* text = f.text[f.field];
  const size_t n = std::strlen(text);
  if (k == KEY_TAB) {
    // Tab wraps from the last field to the first, while Enter on the last field checks the form.
    f.field = (f.field + 1) % count;
  } else if (k == KEY_ENTER || k == KEY_NEWLINE) {
    if (f.field + 1 < count)
      ++f.field;
    else
      check_form();
  } else if (k == KEY_BACKSPACE || k == KEY_DELETE) {
    if (n > 0) text[n - 1] = 0;
    // Deleting counts as editing, so the next character is added to what is left: "12.5" becomes
    // "12.", then 7 makes "12.7".
    f.edited[f.field] = true;
  } else if (value_char(k)) {
    if (!f.edited[f.field]) text[0] = 0;  // the first key typed replaces the reported value
    f.edited[f.field] = true;
    // Measured again because the text may just have been emptied. A character is dropped when it
    // would leave no room for the closing zero.
    const size_t len = std::strlen(text);
    if (len + 1 < sizeof f.text[0]) {
      text[len] = static_cast<char>(k);
      text[len + 1] = 0;
    }
  }
}

void form_key(int k) {
  OscForm& f = osc_form;
  if (f.confirming) {
    if (k == KEY_ENTER || k == KEY_NEWLINE) {
      console().bell();
      send_form();
    }
    // The reset must follow send_form, which reads the group and texts from osc_form.
    f = OscForm{};  // sent, or ignored: back to the page
    return;
  }
  f.error[0] = 0;
  if (k == KEY_ESCAPE)
    f = OscForm{};
  else
    type_key(k);
}

}  // namespace

bool osc_page_key(int k) {
  if (pending_key == 0) {
    // Both cases are tested because do_key folds capitals only after this call.
    if (k != OSC_PAGE_KEY && k != OSC_PAGE_KEY - 32) return false;
    open_page();
    draw_osc_page();
    return true;
  }
  if (pending_key != OSC_PAGE_KEY) return false;
  if (osc_form.group < 0) {
    if (k >= 256) return false;  // scrolls the graph and closes the page
    // Groups count from 0, so key 3 opens group 2.
    if (k >= '1' && k < '1' + DISC_GROUPS) {
      open_form(k - '1');
      draw_osc_page();
    } else {
      close_prompt();
    }
    return true;
  }
  // Extended keys do nothing in a form, but are still taken: returning false would let do_key
  // scroll the plot and close the page.
  if (k < 256) form_key(k);
  draw_osc_page();
  return true;
}

}  // namespace vdoc
