/*
 * Counts the run's seconds and, when one that was asked for is reached, writes the screen as a PNG
 * and as a text file. The parser yields ascending distinct times, so a single index,
 * picture_run.next, can walk the list in step with picture_run.seconds. Failures do not stop the
 * run: they add up in picture_run.failed, which the finishing call turns into its result.
 */
#include "core/pictures.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "display/picture.h"
#include "display/video.h"
#include "platform/cp437_text.h"
#include "platform/events.h"
#include "platform/new_file.h"
#include "platform/png_file.h"
#include "reports/panels.h"
#include "state/options.h"
#include "state/picture_run.h"
#include "state/screen_layout.h"

namespace vdoc {

namespace {

void write_or_say(const std::string& name, const std::string& bytes) {
  std::string reason;
  if (write_new_file(name, bytes, reason)) return;
  event_report(EVENT_NOTE, EVENT_ERROR, "cannot write the picture %s: %s", name.c_str(), reason.c_str());
  ++picture_run.failed;
}

void write_pictures(uint32_t second) {
  const std::string name = "vdoc-" + std::to_string(second) + "s";
  draw_marked_panels();  // a batch run paints its panels when someone looks
  ScreenPicture picture;
  render_screen_picture(picture);
  std::string png;
  // A picture that cannot be encoded counts as one failure, and the text file is still written.
  if (!encode_png(picture.width, picture.height, picture.pixels.data(), png)) {
    event_report(EVENT_NOTE, EVENT_ERROR, "cannot make the picture %s.png", name.c_str());
    ++picture_run.failed;
  } else {
    write_or_say(name + ".png", png);
  }
  write_or_say(name + ".txt", screen_cells_text());
}

}  // namespace

bool parse_picture_times(const char* text, std::vector<uint32_t>& times) {
  times.clear();
  for (const char* p = text;; ++p) {
    // Asks for a digit at the start of each number, because strtoul by itself would take blanks
    // and signs. This also refuses an empty value, "5," and "5,,7".
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end;
    errno = 0;
    const unsigned long v = std::strtoul(p, &end, 10);
    if (errno == ERANGE || v == 0 || v > UINT32_MAX) return false;
    times.push_back(static_cast<uint32_t>(v));
    p = end;
    if (*p == 0) break;
    if (*p != ',') return false;
  }
  std::sort(times.begin(), times.end());
  // A repeated time would block the list: once second 10 is done the counter moves on, and a
  // second 10 would never match. "30,10,30" becomes 10, 30.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return true;
}

std::string screen_cells_text() {
  settle_cells();
  const bool text = screen.mode == TEXT_VIDEO_MODE;
  const int rows = text ? TEXT_MODE_ROWS : std::min<int>(screen_layout.text_rows, MAX_TEXT_ROWS);
  const int cols = text ? TEXT_MODE_COLS : std::min<int>(screen_layout.text_cols, MAX_TEXT_COLS);
  std::string glyphs = "# text, " + std::to_string(cols) + " x " + std::to_string(rows) + "\n";
  std::string colours = "# colours, a hex digit a cell\n";
  for (int row = 0; row < rows; ++row) {
    glyphs += '|';
    for (int col = 0; col < cols; ++col) {
      const Cell& c = cell_at(screen.display_page, row, col);
      append_cp437_utf8(glyphs, c.glyph);
      // Colours outside 0 to 15 become '?', so each cell keeps exactly one character.
      colours += c.colour < 16 ? "0123456789ABCDEF"[c.colour] : '?';
    }
    glyphs += "|\n";
    colours += '\n';
  }
  return glyphs + colours;
}

void pictures_after_second() {
  const std::vector<uint32_t>& times = options.picture_times;
  // Counting stops after the last time asked for.
  if (picture_run.next >= times.size()) return;
  ++picture_run.seconds;
  if (times[picture_run.next] != picture_run.seconds) return;
  write_pictures(picture_run.seconds);
  ++picture_run.next;
}

bool pictures_finish() {
  const std::vector<uint32_t>& times = options.picture_times;
  // Each time not reached counts as one failure.
  for (; picture_run.next < times.size(); ++picture_run.next, ++picture_run.failed)
    event_report(EVENT_NOTE, EVENT_ERROR, "no picture at second %lu: the run ended after %lu seconds",
                 static_cast<unsigned long>(times[picture_run.next]), static_cast<unsigned long>(picture_run.seconds));
  return picture_run.failed == 0;
}

}  // namespace vdoc
