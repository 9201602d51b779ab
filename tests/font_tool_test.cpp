// The build's font converter: it takes a code page 437 font and refuses
// any other.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "display/cp437.h"
#include "support/child_process.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

// A PSF1 font of 8 x 16 glyphs (glyph g, row r holds g ^ r) whose Unicode
// table gives each glyph the character unicode_of(g).
std::string write_font(const std::string& name, uint8_t mode, uint16_t (*unicode_of)(int)) {
  // The PSF1 header: two magic bytes, the mode, whose bit 0x02 announces a Unicode table, and the
  // bytes per glyph.
  std::string data = {0x36, 0x04, static_cast<char>(mode), 16};
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 16; ++r) data += static_cast<char>(g ^ r);
  // Without the table bit unicode_of is never called, so a case with mode 0 may pass nullptr for
  // it.
  if (mode & 0x02)
    for (int g = 0; g < 256; ++g) {
      const uint16_t u = unicode_of(g);
      // Table entries are little-endian 16-bit values, and 0xFFFF ends each glyph's list; here
      // each list has one character.
      data += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8), '\xFF', '\xFF'};
    }
  const std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

int convert(const std::string& font, std::string& output, std::string& messages) {
  const std::string cpp = font + ".cpp";
  // Output left by an earlier run would pass for this one's. With the file gone, a converter that
  // writes nothing gives an empty string below.
  std::remove(cpp.c_str());
  const RunResult r = run_program({binary_dir() + "/tools/vdoc_psf2cpp", font, cpp});
  messages = r.output;
  std::stringstream s;
  s << std::ifstream(cpp).rdbuf();
  output = s.str();
  return r.status;
}

}  // namespace

TEST(FontTool, ConvertsACodePage437Font) {
  const std::string font = write_font("cp437.psf", 0x02, [](int g) { return cp437_unicode[g]; });
  std::string cpp, messages;
  ASSERT_EQ(convert(font, cpp, messages), 0) << messages;
  // Row r of glyph 0xF8 is 0xF8 ^ r: rows 0 to 7 count up from 0xF8, and row 8 flips bit 3 and
  // goes on from 0xF0. A mix-up of rows or glyphs would change this line.
  EXPECT_NE(cpp.find("    {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, "
                     "0xF7},  // 0xF8\n"),
            std::string::npos)
      << cpp.substr(0, 400);
  EXPECT_NE(cpp.find("const uint8_t font_8x16[256][16] = {"), std::string::npos);
}

TEST(FontTool, RefusesFontsInAnotherOrderOrUnchecked) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t (*unicode_of)(int);
    const char* message;
  };
  // Each message names the first glyph that fails. The swapped font exchanges 0x18 and 0x19, so
  // the check stops at 0x18.
  const Case cases[] = {
      {"swapped.psf", 0x02, [](int g) { return cp437_unicode[g == 0x18 ? 0x19 : g == 0x19 ? 0x18 : g]; },
       "glyph 0x18 is not U+2191"},
      {"latin1.psf", 0x02, [](int g) { return static_cast<uint16_t>(g); }, "glyph 0x01 is not U+263A"},
      {"no-table.psf", 0x00, nullptr, "no Unicode table"},
  };
  for (const Case& c : cases) {
    std::string cpp, messages;
    EXPECT_EQ(convert(write_font(c.name, c.mode, c.unicode_of), cpp, messages), 1) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    // A refused font must leave no partial source behind for the build to pick up.
    EXPECT_EQ(cpp, "") << c.name;
  }
}
