// Truecolour PNG files of rendered pictures: written with stored deflate
// blocks (no compressor needed) and read back from files written that way.
#ifndef CORVANE_PNG_IMAGE_H
#define CORVANE_PNG_IMAGE_H

#include <string>
#include <vector>

#include "cstypes.h"

struct rgb_image {
  int width = 0, height = 0;
  std::vector<uint8> pixels; // red, green, blue; row after row
};

// The whole file's bytes.
std::vector<uint8> encode_png(const rgb_image& image);
bool write_png(const std::string& path, const rgb_image& image);

// Reads 8-bit truecolour files without interlace whose image data is in
// stored deflate blocks, as encode_png writes them; false with a reason for
// anything else.
bool decode_png(const std::vector<uint8>& bytes, rgb_image& image, std::string& reason);
bool read_png(const std::string& path, rgb_image& image, std::string& reason);

#endif
