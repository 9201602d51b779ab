/*
 * Converts pictures of palette indexes to PNG, in a file or in memory, and reads them back from a
 * file. Both writers create the libpng structures, choose where the bytes go, share one routine
 * for header, palette and rows, and destroy the structures whether or not it succeeded. libpng
 * reports an error by jumping back to the last setjmp, which here becomes a false return.
 */
#include "platform/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/palette.h"

namespace vdoc {

namespace {
// Closes the file on each return path; a failed fopen leaves f null, and nothing is closed.
struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Writes the image through png's output, set up by the caller: the header,
// the 16-colour palette and the rows. False when libpng fails.
bool write_png(png_structp png, png_infop info, int width, int height, const uint8_t* pixels, int level) {
  std::vector<uint8_t> row(width);  // before setjmp: a libpng error still frees it
  if (setjmp(png_jmpbuf(png))) return false;
  // A negative level, as save_png passes, keeps libpng's default compression and filters;
  // encode_png passes 1.
  if (level >= 0) {
    // For pictures sent while the program runs: no row filters and
    // run-length matching, which suit a screen of flat colours.
    png_set_compression_level(png, level);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {pc_palette[i].r, pc_palette[i].g, pc_palette[i].b};
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // The mask keeps each index inside the 16-entry palette: 0x1F is stored as 15.
    for (int x = 0; x < width; ++x) row[x] = pixels[static_cast<size_t>(y) * width + x] & 15;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

// libpng calls this with one piece of output after another, so it must append, not assign.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

bool save_png(const std::string& path, const IndexedImage& image, std::string& error) {
  File file{std::fopen(path.c_str(), "wb")};
  if (!file.f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  // A null png gives a null info, so this one test covers both allocations.
  if (info) {
    png_init_io(png, file.f);
    written = write_png(png, info, image.width, image.height, image.pixels.data(), -1);
  }
  png_destroy_write_struct(&png, &info);
  if (!written) {
    error = path + ": cannot write PNG";
    return false;
  }
  // stdio may still hold bytes; flushing here lets a full disk be reported, which the destructor's
  // fclose cannot do.
  if (std::fflush(file.f) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// After a false return, out may hold the beginning of a PNG.
bool encode_png(int width, int height, const uint8_t* pixels, std::string& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info) {
    png_set_write_fn(png, &out, append_to_string, nullptr);
    written = write_png(png, info, width, height, pixels, 1);
  }
  png_destroy_write_struct(&png, &info);
  return written;
}

bool load_png(const std::string& path, IndexedImage& image, std::string& error) {
  File file{std::fopen(path.c_str(), "rb")};
  if (!file.f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Errors in the libpng calls below land here too, so image may already be resized and partly
  // filled when false is returned.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not a readable PNG";
    return false;
  }
  png_init_io(png, file.f);
  png_read_info(png, info);
  // Rows are read straight into image.pixels, which has room for exactly one byte per pixel.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = path + ": not an 8-bit palette PNG";
    return false;
  }
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y) png_read_row(png, &image.pixels[static_cast<size_t>(y) * image.width], nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace vdoc
