// Turns an 8 x 16 PSF1 console font (gzipped or plain) into the C++ glyph
// table the screen draws with. The font must carry a Unicode table that
// shows its glyphs are in code page 437 order; anything else is refused, so
// a wrong font cannot slip into the build.
//
//   vdoc_psf2cpp FONT.psf[.gz] OUTPUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/cp437.h"

namespace {

constexpr int GLYPHS = 256;
constexpr int HEIGHT = 16;
constexpr uint8_t PSF1_MODE512 = 0x01;
constexpr uint8_t PSF1_MODEHASTAB = 0x02;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;
constexpr uint16_t PSF1_STARTSEQ = 0xFFFE;

bool read_all(const char* path, std::vector<uint8_t>& data) {
  gzFile f = gzopen(path, "rb");  // reads plain files unchanged
  if (!f) return false;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

int fail(const char* path, const char* why) {
  std::fprintf(stderr, "vdoc_psf2cpp: %s: %s\n", path, why);
  return 1;
}

// Unicode values listed for each glyph (single characters only; the
// sequences after PSF1_STARTSEQ name composed forms and are skipped).
bool read_unicode_table(const std::vector<uint8_t>& data, size_t pos, int glyphs,
                        std::vector<std::vector<uint16_t>>& table) {
  table.assign(glyphs, {});
  int glyph = 0;
  bool in_sequence = false;
  for (; pos + 1 < data.size() && glyph < glyphs; pos += 2) {
    const uint16_t v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    if (v == PSF1_SEPARATOR) {
      ++glyph;
      in_sequence = false;
    } else if (v == PSF1_STARTSEQ) {
      in_sequence = true;
    } else if (!in_sequence) {
      table[glyph].push_back(v);
    }
  }
  return glyph == glyphs;
}

// The path as a C++ string literal's contents (and safe in a comment).
std::string escaped(const char* s) {
  std::string e;
  for (; *s; ++s) {
    if (*s == '\\' || *s == '"') e += '\\';
    e += static_cast<unsigned char>(*s) < 0x20 ? '?' : *s;
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vdoc_psf2cpp FONT.psf[.gz] OUTPUT.cpp\n");
    return 2;
  }
  const char* in = argv[1];
  std::vector<uint8_t> data;
  if (!read_all(in, data)) return fail(in, "cannot read");
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return fail(in, "not a PSF1 font");
  const uint8_t mode = data[2];
  const int glyphs = (mode & PSF1_MODE512) ? 512 : 256;
  if (data[3] != HEIGHT) return fail(in, "glyphs are not 16 rows high");
  const size_t table_pos = 4 + static_cast<size_t>(glyphs) * HEIGHT;
  if (data.size() < table_pos) return fail(in, "font data is cut short");
  if (!(mode & PSF1_MODEHASTAB)) return fail(in, "no Unicode table to check the character order against");

  std::vector<std::vector<uint16_t>> table;
  if (!read_unicode_table(data, table_pos, glyphs, table)) return fail(in, "Unicode table is cut short");
  for (int g = 1; g < GLYPHS; ++g) {
    bool found = false;
    for (uint16_t u : table[g]) found = found || u == vdoc::cp437_unicode[g];
    if (!found) {
      std::fprintf(stderr, "vdoc_psf2cpp: %s: glyph 0x%02X is not U+%04X: not in code page 437 order\n", in, g,
                   vdoc::cp437_unicode[g]);
      return 1;
    }
  }

  std::string out = "// Generated at build time by vdoc_psf2cpp from " + escaped(in) +
                    "; do not edit.\n#include \"display/font.h\"\n\nnamespace vdoc {\n\n"
                    "const char font_source_path[] = \"" + escaped(in) + "\";\n\n"
                    "const uint8_t font_8x16[256][16] = {\n";
  char line[160];
  for (int g = 0; g < GLYPHS; ++g) {
    out += "    {";
    for (int r = 0; r < HEIGHT; ++r) {
      std::snprintf(line, sizeof line, "0x%02X%s", data[4 + g * HEIGHT + r], r + 1 < HEIGHT ? ", " : "");
      out += line;
    }
    std::snprintf(line, sizeof line, "},  // 0x%02X\n", g);
    out += line;
  }
  out += "};\n\n}  // namespace vdoc\n";

  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) return fail(argv[2], "cannot write");
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) return fail(argv[2], "cannot write");
  return 0;
}
