// Palette-indexed images as PNG files (screenshots, golden images in tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vdoc {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indexes 0 to 15, row by row
};

// Writes the image as an 8-bit palette PNG with the PC palette.
bool save_png(const std::string& path, const IndexedImage& image, std::string& error);
// The same PNG in memory, for pixels row by row, with fast compression.
bool encode_png(int width, int height, const uint8_t* pixels, std::string& out);
// Reads a PNG written by save_png back into palette indexes.
bool load_png(const std::string& path, IndexedImage& image, std::string& error);

}  // namespace vdoc
