// Truecolour PNG files with stored deflate blocks.
#include "png_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crc.h"

namespace {

const uint8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A stored block gives its length in 16 bits, so longer data must be split.
const size_t STORED_BLOCK_LIMIT = 65535;

// Most significant byte first, as PNG fields and the zlib checksum need: 640 becomes 00 00 02 80.
// The lengths of stored blocks run the other way and are written by hand in encode_png.
void put_be32(std::vector<uint8>& out, uint32 value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8(value >> shift));
}

uint32 get_be32(const uint8* p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }

// The checksum covers the type and the data but not the length, hence the joined copy. Empty data
// still makes a chunk of 12 bytes, as for IEND.
void put_chunk(std::vector<uint8>& out, const char* type, const std::vector<uint8>& data)
{
  put_be32(out, uint32(data.size()));
  std::vector<uint8> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put_be32(out, crc32_of_buffer(typed.data(), int32(typed.size())));
}

// Reducing both sums at each byte keeps them below 65521, so they cannot overflow and each fits
// its 16-bit half of the result. No bytes give 1.
uint32 adler32(const std::vector<uint8>& bytes)
{
  uint32 a = 1, b = 0;
  for (uint8 byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Each row behind a filter byte of 0 (none).
std::vector<uint8> raw_scanlines(const rgb_image& image)
{
  std::vector<uint8> raw;
  // A 2x2 image has rows of 6 bytes and gives 14 raw bytes. The pixels must hold width * height *
  // 3 bytes, since the copy below relies on it.
  const size_t row = size_t(image.width) * 3;
  raw.reserve((row + 1) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const uint8* first = image.pixels.data() + row * size_t(y);
    raw.insert(raw.end(), first, first + row);
  }
  return raw;
}

} // namespace

std::vector<uint8> encode_png(const rgb_image& image)
{
  std::vector<uint8> out(SIGNATURE, SIGNATURE + 8);
  std::vector<uint8> header;
  put_be32(header, uint32(image.width));
  put_be32(header, uint32(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, truecolour, deflate, no filter choice, no interlace
  put_chunk(out, "IHDR", header);

  const std::vector<uint8> raw = raw_scanlines(image);
  std::vector<uint8> stream = {0x78, 0x01};
  size_t done = 0;
  // The body runs at least once, so even empty data gets the final block a deflate stream needs. A
  // 640x480 image has 922080 raw bytes: fourteen full blocks and a last one of 4590.
  do {
    const size_t length = std::min(STORED_BLOCK_LIMIT, raw.size() - done);
    const bool last = done + length == raw.size();
    stream.push_back(last ? 1 : 0);
    // Length and complement go low byte first: 4590 (0x11EE) is written as EE 11 11 EE.
    stream.push_back(uint8(length));
    stream.push_back(uint8(length >> 8));
    stream.push_back(uint8(~length));
    stream.push_back(uint8(~length >> 8));
    stream.insert(stream.end(), raw.begin() + long(done), raw.begin() + long(done + length));
    done += length;
  } while (done < raw.size());
  // Taken over the raw rows with their filter bytes, not over the block headers.
  put_be32(stream, adler32(raw));
  put_chunk(out, "IDAT", stream);
  put_chunk(out, "IEND", {});
  return out;
}

bool write_png(const std::string& path, const rgb_image& image)
{
  const std::vector<uint8> bytes = encode_png(image);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // own failure counts too, because buffered bytes may only reach the disk then.
  return std::fclose(file) == 0 && written;
}

// Works in three passes: gather the IDAT data from the checked chunks, unwrap the stored blocks,
// then strip the filter bytes. The image's size is set during the first pass, so its contents
// count only when the answer is true.
bool decode_png(const std::vector<uint8>& bytes, rgb_image& image, std::string& reason)
{
  if (bytes.size() < 8 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0) {
    reason = "not a PNG file";
    return false;
  }
  std::vector<uint8> stream;
  bool have_header = false;
  size_t at = 8;
  while (true) {
    // 12 bytes are the length, type and checksum around the data. The subtraction cannot wrap,
    // because at only advances over chunks already found to fit.
    if (bytes.size() - at < 12) {
      reason = "truncated chunk";
      return false;
    }
    const uint32 length = get_be32(&bytes[at]);
    if (length > bytes.size() - at - 12) {
      reason = "chunk past the end";
      return false;
    }
    const uint8* type = &bytes[at + 4];
    const uint8* data = type + 4;
    if (crc32_of_buffer(type, int32(length + 4)) != get_be32(data + length)) {
      reason = "chunk checksum";
      return false;
    }
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // The length is tested first, so that the header bytes read after it lie inside the chunk.
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        reason = "not 8-bit truecolour without interlace";
        return false;
      }
      const uint32 width = get_be32(data), height = get_be32(data + 4);
      if (width == 0 || height == 0 || width > 8192 || height > 8192) {
        reason = "image size";
        return false;
      }
      image.width = int(width);
      image.height = int(height);
      have_header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // Image data may be split over several IDAT chunks, and a block may straddle two, so they
      // are joined before any block is read.
      stream.insert(stream.end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += 12 + length;
  }
  // The least a stream can hold is the two-byte zlib header and the four-byte checksum.
  if (!have_header || stream.size() < 6) {
    reason = "no image data";
    return false;
  }
  std::vector<uint8> raw;
  size_t p = 2;
  bool last = false;
  while (!last) {
    if (stream.size() - p < 5) {
      reason = "truncated deflate block";
      return false;
    }
    const uint8 block = stream[p];
    // Bits 1 and 2 are the block type, 0 for stored; bit 0 marks the last block.
    if ((block & 6) != 0) {
      reason = "compressed deflate blocks are not read";
      return false;
    }
    last = block & 1;
    const size_t length = stream[p + 1] | size_t(stream[p + 2]) << 8;
    const size_t complement = stream[p + 3] | size_t(stream[p + 4]) << 8;
    if ((length ^ 0xFFFF) != complement || length > stream.size() - p - 5) {
      reason = "damaged stored block";
      return false;
    }
    raw.insert(raw.end(), stream.begin() + long(p + 5), stream.begin() + long(p + 5 + length));
    p += 5 + length;
  }
  const size_t row = size_t(image.width) * 3;
  // The size test must pass before the rows are indexed below, and the four-byte test before the
  // checksum is read.
  if (raw.size() != (row + 1) * size_t(image.height) || stream.size() - p < 4 || get_be32(&stream[p]) != adler32(raw)) {
    reason = "image data size or checksum";
    return false;
  }
  image.pixels.clear();
  image.pixels.reserve(row * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8* line = &raw[(row + 1) * size_t(y)];
    if (line[0] != 0) {
      reason = "filtered rows are not read";
      return false;
    }
    image.pixels.insert(image.pixels.end(), line + 1, line + 1 + row);
  }
  return true;
}

bool read_png(const std::string& path, rgb_image& image, std::string& reason)
{
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reason = "cannot open " + path;
    return false;
  }
  std::vector<uint8> bytes;
  uint8 buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return decode_png(bytes, image, reason);
}
