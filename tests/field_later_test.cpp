// Off-screen a field of known width is kept unformatted until its cells are
// read or drawn over: the cells and pictures are those of drawing it at once,
// and a field drawn again before anyone looks is never formatted.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/options.h"
#include "display/format_text.h"
#include "display/video.h"
#include "screen/layout.h"
#include "support/screen_text.h"

using namespace vdoc;

namespace {

void number_text(const FieldValues& v, char* out) { format_textf(out, FIELD_TEXT_SIZE, "N:%6.2f", v.x[0]); }
void long_text(const FieldValues& v, char* out) { format_textf(out, FIELD_TEXT_SIZE, "%ld long text", v.n[0]); }

void start(bool lazy) {
  test::start_large_screen(lazy);
  drawing.fields_formatted = 0;
}

std::string row_text(int row, int col, int n) { return test::text_at(row, col, n); }

class FieldLater : public ::testing::Test {
 protected:
  void TearDown() override { set_lazy_pixels(false); }
};

}  // namespace

TEST_F(FieldLater, KeptBackUntilReadAndReplacedUnformatted) {
  start(true);
  for (int i = 0; i < 100; ++i) draw_field_later(2, 3, 8, YELLOW, number_text, {{i * 1.5, 0}, {}});
  EXPECT_EQ(screen.cursor_col[0], 10);
  EXPECT_EQ(drawing.fields_formatted, 0u);  // nobody looked: none of the hundred was formatted
  EXPECT_EQ(row_text(2, 3, 8), "N:148.50");
  EXPECT_EQ(cell_at(0, 2, 3).colour, YELLOW);
  EXPECT_EQ(drawing.fields_formatted, 1u);
  // Drawing over part of a field formats it first; a text longer than its
  // width is cut, a shorter one padded.
  draw_field_later(4, 0, 12, GREY, long_text, {{}, {7, 0, 0}});
  draw_text(4, 2, WHITE, "xy");
  EXPECT_EQ(drawing.fields_formatted, 2u);
  EXPECT_EQ(row_text(4, 0, 13), "7 xyng text  ");
  draw_field_later(5, 0, 6, GREY, long_text, {{}, {7, 0, 0}});
  (void)screen_pixels();
  EXPECT_EQ(row_text(5, 0, 7), "7 long ");
  // A new display mode clears what the field would have drawn.
  draw_field_later(6, 0, 8, GREY, number_text, {{1, 0}, {}});
  set_display_mode(screen_layout.graphics_mode);
  EXPECT_EQ(row_text(6, 0, 8), "        ");
  EXPECT_EQ(drawing.fields_formatted, 3u);
}

// Fields, texts and single cells drawn over each other at random, the cells
// and pictures read between: the same as drawing everything at once.
TEST_F(FieldLater, SameCellsAndPicturesAsDrawnAtOnce) {
  auto play = [](bool lazy) {
    start(lazy);
    std::mt19937 random(11);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<std::vector<uint8_t>> looks;
    for (int step = 0; step < 4000; ++step) {
      const int what = pick(0, 99), row = pick(0, 5), col = pick(-2, screen_layout.text_cols - 4);
      const uint8_t colour = static_cast<uint8_t>(pick(1, 15));
      if (what < 50) {
        draw_field_later(row, col, pick(1, 10), colour, pick(0, 1) ? number_text : long_text,
                         {{pick(-999, 999) / 7.0, 0}, {pick(0, 99999), 0, 0}});
      } else if (what < 80) {
        draw_text(row, col, colour, pick(0, 1) ? "AB" : "lmnopq");
      } else if (what < 90) {
        set_cursor(row, std::max(col, 0));
        write_cell('#', colour);
      } else if (what < 95) {
        std::vector<uint8_t> cells;
        for (int r = 0; r < 6; ++r)
          for (int c = 0; c < screen_layout.text_cols; ++c) cells.push_back(cell_at(0, r, c).glyph);
        looks.push_back(cells);
      } else {
        looks.push_back(screen_pixels());
      }
      looks.push_back({static_cast<uint8_t>(screen.cursor_row[0]), static_cast<uint8_t>(screen.cursor_col[0])});
    }
    looks.push_back(screen_pixels());
    set_lazy_pixels(false);
    return looks;
  };
  const auto eager = play(false);
  const auto lazy = play(true);
  ASSERT_EQ(lazy.size(), eager.size());
  for (size_t i = 0; i < eager.size(); ++i) ASSERT_TRUE(lazy[i] == eager[i]) << "look " << i;
}
