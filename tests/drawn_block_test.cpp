// A block of panel text drawn again from the same key is left out only while
// drawing it would change nothing: the cells, pictures and cursor are those
// of drawing it every time.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/options.h"
#include "display/drawn_block.h"
#include "display/format_text.h"
#include "display/video.h"
#include "screen/layout.h"
#include "support/screen_text.h"

using namespace vdoc;

namespace {

// Counts how often draw_block runs its drawing callback and checks that cells, cursor and pixels
// come out as if it had run at each call. One test goes through a table of things that can happen
// between two draws of a block, one covers contents that rule out skipping, and one plays the same
// random steps with and without blocks and compares snapshots. Each run first calls start(), so it
// begins on a newly set up large screen.
void start(bool lazy) {
  test::start_large_screen(lazy);
}

std::string row_text(int row, int col, int n) { return test::text_at(row, col, n); }

// Pads the number to four places: 2 becomes "F   2", five characters.
void number_text(const FieldValues& v, char* out) { format_textf(out, FIELD_TEXT_SIZE, "F%4ld", v.n[0]); }

class DrawnBlocks : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a lazy case cannot leave its mode on for the next test.
  void TearDown() override { set_lazy_pixels(false); }
};

}  // namespace

TEST_F(DrawnBlocks, DrawnAgainOnlyWhenItsKeyOrItsCellsChanged) {
  struct Case {
    const char* name;
    bool lazy;
    std::function<void()> between;  // what happens between the two draws
    // The second draw then passes key 1 instead of 0.
    bool key_changes;
    bool drawn_again;
  };
  // The block writes rows 2 and 4 from column 10, but what counts is wider than its letters: a
  // text in row 3, even at column 40, forces a new draw, while one in row 9 does not. The dot at x
  // 83, y 69 falls in row 4, column 10, the first letter of "second".
  const Case cases[] = {
      {"nothing", false, [] {}, false, false},
      {"nothing, off-screen", true, [] {}, false, false},
      {"a text elsewhere", true, [] { draw_text(9, 0, GREY, "elsewhere"); }, false, false},
      {"the key", true, [] {}, true, true},
      {"a text over it", true, [] { draw_text(3, 12, WHITE, "xx"); }, false, true},
      {"a text in its row", false, [] { draw_text(3, 40, WHITE, "x"); }, false, true},
      {"a dot over it", false, [] { write_dot(10 * 8 + 3, 4 * 16 + 5, WHITE); }, false, true},
      {"a field kept over it", true, [] { draw_field_later(2, 10, 5, GREY, number_text, {{}, {7, 0, 0}}); }, false, true},
      {"a new display mode", true, [] { set_display_mode(screen_layout.graphics_mode); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.lazy);
    // A new block for each case has nothing to compare with, so the first draw runs and the count
    // starts from 1.
    DrawnBlock block;
    int draws = 0;
    auto draw = [&](uint64_t key) {
      draw_block(block, std::array<uint64_t, 1>{key}, [&] {
        ++draws;
        draw_text(2, 10, YELLOW, key ? "Key one" : "Key zero");
        draw_text(4, 10, GREY, "second");
      });
    };
    draw(0);
    c.between();
    // Moves the cursor away, so that the check below also proves that a skipped draw puts it back.
    set_cursor(0, 0);
    draw(c.key_changes ? 1 : 0);
    EXPECT_EQ(draws, c.drawn_again ? 2 : 1);
    EXPECT_EQ(row_text(2, 10, 8), c.key_changes ? "Key oneo" : "Key zero");  // a shorter text leaves the rest
    EXPECT_EQ(row_text(4, 10, 6), "second");
    EXPECT_EQ(cell_at(0, 2, 10).colour, YELLOW);
    // The cursor is where drawing the block leaves it.
    EXPECT_EQ(screen.cursor_row[0], 4);
    // Six letters from column 10 end at column 15: the cursor stays on the last one, not after it.
    EXPECT_EQ(screen.cursor_col[0], 15);
  }
}

TEST_F(DrawnBlocks, BlockWithAFieldOrADotIsDrawnEveryTime) {
  start(true);
  DrawnBlock block;
  int draws = 0;
  for (int i = 0; i < 3; ++i)
    draw_block(block, std::array<uint64_t, 1>{5}, [&] {
      ++draws;
      draw_text(2, 0, GREY, "label");
      // The number changes while the key stays 5, so a skipped draw would leave an old number on
      // the screen.
      draw_field_later(2, 6, 5, GREY, number_text, {{}, {i, 0, 0}});
    });
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(row_text(2, 0, 11), "label F   2");
  draws = 0;
  DrawnBlock dotted;
  for (int i = 0; i < 2; ++i)
    draw_block(dotted, std::array<uint64_t, 1>{5}, [&] {
      ++draws;
      write_dot(1, 1, WHITE);
    });
  EXPECT_EQ(draws, 2);
}

// Blocks, texts, fields and dots at random, the cells and pictures read in
// between: the same as drawing every block every time.
TEST_F(DrawnBlocks, SameCellsAndPicturesAsDrawingEveryBlock) {
  for (const bool lazy : {false, true}) {
    SCOPED_TRACE(lazy ? "off-screen" : "painted at once");
    auto play = [lazy](bool with_blocks) {
      start(lazy);
      // The fixed seed gives both plays the same steps. This holds only while no pick is made
      // inside the draw callback, since a skipped draw would then shift the later ones.
      std::mt19937 random(5);
      auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
      DrawnBlock blocks[3];
      std::vector<std::vector<uint8_t>> looks;
      for (int step = 0; step < 3000; ++step) {
        const int what = pick(0, 99), row = pick(0, 6), col = pick(0, 30);
        const uint8_t colour = static_cast<uint8_t>(pick(1, 15));
        // Of 100 values, 60 draw a block, 15 a text, 10 a field, 10 a dot and 5 take a snapshot,
        // about 150 snapshots in 3000 steps.
        if (what < 60) {
          const int b = pick(0, 2);
          const uint64_t key = static_cast<uint64_t>(pick(0, 2));
          auto draw = [&] {
            char text[16];
            format_textf(text, sizeof text, "B%d:%d", b, static_cast<int>(key));
            // The blocks take rows 0 to 5 in pairs, from columns 5, 12 and 19, within reach of the
            // random texts and fields. The key changes both the text and its colour.
            draw_text(b * 2, 5 + b * 7, static_cast<uint8_t>(key + 2), text);
            draw_text(b * 2 + 1, 5 + b * 7, GREY, "----");
          };
          if (with_blocks)
            draw_block(blocks[b], std::array<uint64_t, 1>{key}, draw);
          else
            draw();
        } else if (what < 75) {
          draw_text(row, col, colour, "txt");
        } else if (what < 85) {
          draw_field_later(row, col, pick(1, 6), colour, number_text, {{}, {step, 0, 0}});
        } else if (what < 95) {
          // Both limits are included, so a dot can also fall just past column 39 or row 6.
          write_dot(pick(0, 40 * 8), pick(0, 7 * 16), colour);
        } else {
          std::vector<uint8_t> look;
          for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 40; ++c) look.push_back(cell_at(0, r, c).glyph), look.push_back(cell_at(0, r, c).colour);
          look.push_back(static_cast<uint8_t>(screen.cursor_row[0]));
          look.push_back(static_cast<uint8_t>(screen.cursor_col[0]));
          const std::vector<uint8_t>& pixels = screen_pixels();
          // Takes eight text rows of pixels, one more than the cells above, so a dot at y 112 is
          // compared too.
          look.insert(look.end(), pixels.begin(), pixels.begin() + 8 * 16 * screen.width);
          looks.push_back(std::move(look));
        }
      }
      return looks;
    };
    const auto every_time = play(false);
    const auto with_blocks = play(true);
    ASSERT_EQ(every_time.size(), with_blocks.size());
    // Stops at the first snapshot that differs, the one closest to the step that caused it.
    for (size_t i = 0; i < every_time.size(); ++i) ASSERT_EQ(every_time[i], with_blocks[i]) << "look " << i;
  }
}
