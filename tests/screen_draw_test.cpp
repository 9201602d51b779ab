// Text and pixel output on the screen model: clipping, cell painting, lines
// and the blanking operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/font.h"
#include "display/video.h"
#include "platform/screenshot.h"
#include "screen/layout.h"
#include "screen/video_mode.h"
#include "state/options.h"
#include "state/run_switches.h"
#include "state/screen_layout.h"
#include "support/child_process.h"
#include "support/harness.h"

using namespace vdoc;

namespace {

using Points = std::set<std::pair<int, int>>;

// A fresh screen in the layout chosen by size ('s', 'm', 'l'), in graphics
// or in text mode, as start-up leaves it.
void start_screen(char size, bool text_mode = false) {
  options = Options{};
  options.screen_size = size;
  run_switches.text_mode = text_mode ? 2 : 0;
  test::prepare_program();
}

Points lit_pixels() {
  Points lit;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      if (pixel_at(x, y) != 0) lit.insert({x, y});
  return lit;
}

// The cell (row, col) of page 0 is painted with glyph ch in colour: glyph
// pixels in the colour, all others 0 (as far as the cell is on the screen).
::testing::AssertionResult cell_painted(int row, int col, uint8_t ch, uint8_t colour) {
  for (int dy = 0; dy < 16; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      const int x = col * 8 + dx, y = row * 16 + dy;
      if (y >= screen.height) continue;
      const uint8_t want = (font_8x16[ch][dy] & (0x80 >> dx)) ? colour : 0;
      if (pixel_at(x, y) != want)
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(pixel_at(x, y))
                                             << ", not " << int(want);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ScreenText, DrawTextWritesEachByteAsAGlyphWithoutMovingOn) {
  start_screen('m');
  draw_text(3, 10, YELLOW, "A\x1B\n\xF8");
  const uint8_t expected[] = {'A', 0x1B, '\n', 0xF8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cell_at(0, 3, 10 + i).glyph, expected[i]);
    EXPECT_EQ(cell_at(0, 3, 10 + i).colour, YELLOW);
    EXPECT_TRUE(cell_painted(3, 10 + i, expected[i], YELLOW)) << i;
  }
  // No wrap and no blanking of the rest of the row.
  EXPECT_EQ(cell_at(0, 3, 14).glyph, ' ');
  EXPECT_EQ(cell_at(0, 4, 0).glyph, ' ');
  EXPECT_EQ(screen.cursor_col[0], 13);  // the cursor stays on the last cell written

  const uint32_t before = screen.changes;
  draw_text(5, 5, GREY, "");
  EXPECT_EQ(screen.changes, before);
  EXPECT_EQ(cell_at(0, 5, 5).glyph, ' ');
}

TEST(ScreenText, ClippingInGraphicsAndTextMode) {
  struct Case {
    char size;
    bool text_mode;
    int last_row, last_col;  // the last cell that is written
  };
  const Case cases[] = {{'s', false, 37, 99}, {'m', false, 47, 127}, {'l', false, 59, 159},
                        {'m', true, 24, 79},  {'l', true, 24, 79}};
  for (const Case& c : cases) {
    start_screen(c.size, c.text_mode);
    const std::string where = std::string(1, c.size) + (c.text_mode ? " text" : " graphics");
    draw_text(c.last_row, c.last_col - 1, LIGHT_RED, "abcd");
    EXPECT_EQ(cell_at(0, c.last_row, c.last_col - 1).glyph, 'a') << where;
    EXPECT_EQ(cell_at(0, c.last_row, c.last_col).glyph, 'b') << where;
    EXPECT_EQ(cell_at(0, c.last_row, c.last_col + 1).glyph, ' ') << where;
    draw_text(c.last_row + 1, 0, LIGHT_RED, "x");
    draw_text(-1, 0, LIGHT_RED, "x");
    draw_text(0, -1, LIGHT_RED, "xy");
    EXPECT_EQ(cell_at(0, c.last_row + 1, 0).glyph, ' ') << where;
    EXPECT_EQ(cell_at(0, 0, 0).glyph, 'y') << where;
    if (c.text_mode) {
      EXPECT_TRUE(lit_pixels().empty()) << where;  // text mode paints no pixels
    } else {
      EXPECT_TRUE(cell_painted(c.last_row, c.last_col, 'b', LIGHT_RED)) << where;
    }
  }
  // The small screen's last row is only partly visible: its top 8 pixel rows.
  start_screen('s');
  draw_text(37, 0, WHITE, "\xDB");  // the full block
  EXPECT_EQ(pixel_at(0, 599), WHITE);
  EXPECT_EQ(lit_pixels().size(), 8u * 8u);
}

TEST(ScreenText, PagesAreSeparateInTextMode) {
  start_screen('m', true);
  draw_text(2, 2, GREY, "status");
  set_write_page(1);
  clear_screen_text();
  draw_text(2, 2, LIGHT_BLUE, "help");
  set_display_page(1);
  EXPECT_EQ(cell_at(0, 2, 2).glyph, 's');
  EXPECT_EQ(cell_at(1, 2, 2).glyph, 'h');
  EXPECT_EQ(cell_at(1, 2, 2).colour, LIGHT_BLUE);
  EXPECT_EQ(cell_at(1, 2, 6).glyph, ' ');
  EXPECT_EQ(screen.display_page, 1);
  leave_video();
  EXPECT_EQ(screen.display_page, 0);
  EXPECT_EQ(screen.write_page, 0);
  EXPECT_EQ(screen.mode, TEXT_VIDEO_MODE);
}

TEST(ScreenText, PaintingACellLeavesNoStalePixels) {
  start_screen('m');
  draw_text(10, 20, YELLOW, "M");
  ASSERT_TRUE(cell_painted(10, 20, 'M', YELLOW));
  draw_text(10, 20, GREEN, "#");
  EXPECT_TRUE(cell_painted(10, 20, '#', GREEN));
  // A line through the cell is wiped by a space written over it.
  draw_line(150, 160, 175, 175, LIGHT_CYAN);
  draw_text(10, 20, GREY, " ");
  draw_text(10, 21, GREY, " ");
  for (const auto& [x, y] : lit_pixels()) EXPECT_FALSE(x >= 160 && x < 176 && y >= 160 && y < 176) << x << "," << y;
}

TEST(ScreenText, RewritingTheSameTextChangesNothingUnlessDotsCoveredIt) {
  start_screen('m');
  draw_text(3, 5, YELLOW, "Temp");
  const uint32_t changes = screen.changes;
  draw_text(3, 5, YELLOW, "Temp");
  EXPECT_EQ(screen.changes, changes);  // nothing to present again
  write_dot(5 * 8 + 1, 3 * 16 + 1, LIGHT_RED);
  draw_text(3, 5, YELLOW, "Temp");
  EXPECT_NE(screen.changes, changes);
  EXPECT_TRUE(cell_painted(3, 5, 'T', YELLOW));  // the dot is painted over again
}

TEST(ScreenText, GlyphsAreTheConsoleFontsInCodePage437Order) {
  // Recognisable shapes: the degree sign is a small ring at the top, the
  // up arrow has its head on top, the left arrow points left.
  EXPECT_EQ(font_8x16[0xF8][1], 0x38);
  EXPECT_EQ(font_8x16[0xF8][2], 0x6C);
  EXPECT_EQ(font_8x16[0xF8][8], 0x00);
  EXPECT_EQ(font_8x16[0x18][2], 0x18);
  EXPECT_EQ(font_8x16[0x18][3], 0x3C);
  EXPECT_EQ(font_8x16[0x19][10], 0x3C);
  EXPECT_EQ(font_8x16[0x19][11], 0x18);
  EXPECT_EQ(font_8x16[0x1B][7], 0xFE);  // the shaft
  EXPECT_EQ(font_8x16[0x1B][5], 0x30);  // the head, on the left
  EXPECT_EQ(font_8x16[' '][8], 0x00);
}

TEST(ScreenText, DrawnTextMatchesTheFontFilesGlyphBits) {
  // The glyph bits straight from the font file the build converted.
  const test::RunResult gzip = test::run_program({"gzip", "-dc", font_source_path});
  ASSERT_EQ(gzip.status, 0) << gzip.output;
  ASSERT_GE(gzip.output.size(), 4u + 256 * 16);
  const std::vector<uint8_t> psf(gzip.output.begin(), gzip.output.begin() + 4 + 256 * 16);
  ASSERT_EQ(psf[0], 0x36);  // PSF1, 16 rows a glyph
  ASSERT_EQ(psf[3], 16);

  start_screen('l');
  const char text[] = "Temp 42.75\xF8" "C \x18\x19\x1B \xC9\xCD\xBB";
  const int row = 12, col = 143;  // the last three characters are past the right edge
  draw_text(row, col, LIGHT_CYAN, text);
  const IndexedImage image = snapshot_screen();
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 960);
  for (int i = 0; text[i]; ++i) {
    const uint8_t ch = static_cast<uint8_t>(text[i]);
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 8; ++dx) {
        const int x = (col + i) * 8 + dx, y = row * 16 + dy;
        if (x >= image.width) continue;
        const bool lit = psf[4 + ch * 16 + dy] & (0x80 >> dx);
        ASSERT_EQ(image.pixels[static_cast<size_t>(y) * image.width + x], lit ? 11 : 0)
            << "char " << i << " at " << x << "," << y;
      }
  }
  // Nothing else is drawn: the lit pixels are those of the glyphs on screen.
  size_t glyph_bits = 0;
  for (int i = 0; i < 160 - col; ++i)
    for (int dy = 0; dy < 16; ++dy) glyph_bits += __builtin_popcount(psf[4 + static_cast<uint8_t>(text[i]) * 16 + dy]);
  EXPECT_EQ(lit_pixels().size(), glyph_bits);
}

TEST(ScreenLine, EndPointsAndBothBranches) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    Points expected;
  };
  const Case cases[] = {
      {"single point", 40, 30, 40, 30, {{40, 30}}},
      {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"shallow reversed", 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {"steep upwards left", 12, 15, 10, 10, {{12, 15}, {12, 14}, {11, 13}, {11, 12}, {10, 11}, {10, 10}}},
      {"45 degrees", 10, 10, 14, 6, {{10, 10}, {11, 9}, {12, 8}, {13, 7}, {14, 6}}},
      {"horizontal", 3, 7, 6, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}},
      {"vertical", 3, 7, 3, 4, {{3, 7}, {3, 6}, {3, 5}, {3, 4}}},
      {"clipped at the corner", -2, -2, 1, 1, {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    start_screen('m');
    draw_line(c.x0, c.y0, c.x1, c.y1, MAGENTA);
    EXPECT_EQ(lit_pixels(), c.expected) << c.name;
    for (const auto& [x, y] : c.expected) EXPECT_EQ(pixel_at(x, y), MAGENTA) << c.name;
  }
}

TEST(ScreenLine, FarEndPointsEndAndDrawOnlyOnScreen) {
  start_screen('s');
  // End points past the 16-bit range still give a run that ends.
  draw_line(-40000, 300, 70000, 300, GREY);
  draw_line(400, 100000, 400, -100000, GREY);
  for (const auto& [x, y] : lit_pixels()) EXPECT_TRUE(y == 300 || x == 400) << x << "," << y;
  write_dot(800, 0, GREY);
  write_dot(0, 600, GREY);
  write_dot(-1, 5, GREY);
  EXPECT_EQ(pixel_at(799, 0), 0);
  EXPECT_EQ(pixel_at(0, 599), 0);
}

TEST(ScreenText, ClearPlotTextRanges) {
  struct Case {
    char size;
    int first_row, last_row, last_col;  // blanked rows and columns (from column 0)
  };
  const Case cases[] = {{'s', 23, 37, 99}, {'m', 27, 47, 127}, {'l', 27, 59, 159}};
  for (const Case& c : cases) {
    start_screen(c.size);
    const std::string fill(screen_layout.text_cols, 'X');
    for (int row = 0; row < screen_layout.text_rows; ++row) draw_text(row, 0, CYAN, fill.c_str());
    clear_plot_text();
    for (int row = 0; row < screen_layout.text_rows; ++row)
      for (int col = 0; col < screen_layout.text_cols; ++col) {
        const bool blanked = row >= c.first_row && row <= c.last_row && col <= c.last_col;
        const Cell& cell = cell_at(0, row, col);
        ASSERT_EQ(cell.glyph, blanked ? ' ' : 'X') << c.size << " row " << row << " col " << col;
        ASSERT_EQ(cell.colour, blanked ? GREY : CYAN) << c.size << " row " << row << " col " << col;
      }
    // Blank cells are black: the plot area has no text pixels left.
    for (const auto& [x, y] : lit_pixels()) ASSERT_LT(y, c.first_row * 16) << c.size;
  }
}

TEST(ScreenText, ClearScreenTextBlanksEveryRow) {
  start_screen('m', true);
  set_write_page(1);
  for (int row = 0; row < 25; ++row) draw_text(row, 0, LIGHT_RED, "################################################################################");
  clear_screen_text();
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      ASSERT_EQ(cell_at(1, row, col).glyph, ' ');
      ASSERT_EQ(cell_at(1, row, col).colour, GREY);
    }
}
