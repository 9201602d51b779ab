// Palette PNG files round-trip.
#include <gtest/gtest.h>

#include "platform/png_file.h"

using namespace vdoc;

// Saves a 3 by 2 image of palette indexes and loads it into a fresh one, expecting equal size and
// pixels. A save into a missing directory must fail and name the path.
TEST(PngFile, WritesAndReadsBackPaletteIndexes) {
  IndexedImage image{3, 2, {0, 5, 15, 7, 12, 2}};
  std::string error;
  const std::string path = testing::TempDir() + "/vdoc_roundtrip.png";
  ASSERT_TRUE(save_png(path, image, error)) << error;
  IndexedImage back;
  ASSERT_TRUE(load_png(path, back, error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);
  EXPECT_FALSE(save_png("/nonexistent-dir/x.png", image, error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}
