// The pictures' PNG files: read by Python's zlib as an outside reader, read
// back by our own reader, and damaged files refused.
#include <gtest/gtest.h>

#include "crc.h"
#include "fork_fixtures.h"
#include "png_image.h"
#include "wad_fixtures.h"

namespace {

// Wide enough that the scanlines need more than one stored block.
rgb_image gradient(int width, int height)
{
  rgb_image image;
  image.width = width;
  image.height = height;
  // The casts keep the low eight bits, so wide pictures wrap instead of failing: pixel (299, 0)
  // becomes 43, 0, 45, since 299 * 7 = 2093 and 2093 mod 256 is 45.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels.insert(image.pixels.end(), {uint8(x), uint8(y), uint8(x * 7 + y * 3)});
  return image;
}

// Each chunk's CRC covers its type and body. The script joins the IDAT bodies before inflating
// them, then drops the leading filter byte of each row without undoing any filter, so the pixel
// checksum agrees when the rows are stored unfiltered.
const char* PYTHON_PNG_READER = R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, idat = 8, b''
while True:
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[at + 8 + length:at + 12 + length])[0]
    if kind == b'IHDR':
        width, height, bits, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT':
        idat += body
    if kind == b'IEND':
        break
    at += 12 + length
raw = zlib.decompress(idat)
row = width * 3
pixels = b''.join(raw[y * (row + 1) + 1:(y + 1) * (row + 1)] for y in range(height))
print(width, height, bits, colour, zlib.crc32(pixels))
)";

} // namespace

TEST(PngImage, PythonsZlibReadsTheFileWritten)
{
  wadfx::scratch_dir dir;
  const rgb_image image = gradient(300, 250);
  const std::string path = dir.file("picture.png");
  ASSERT_TRUE(write_png(path, image));
  // After the size come the bit depth, 8, and PNG colour type 2, which is RGB without a palette.
  // The newline is the one Python's print adds.
  const std::string expected = "300 250 8 2 " +
                               std::to_string(crc32_of_buffer(image.pixels.data(), int32(image.pixels.size()))) + "\n";
  EXPECT_EQ(python_output(PYTHON_PNG_READER, {path}), expected);
}

TEST(PngImage, ReadsBackWhatItWrote)
{
  // The smallest picture, one of 153600 pixel bytes, which is past the 65535 a stored block can
  // hold, and one with an odd row length of 231 bytes.
  for (const auto& size : {std::pair<int, int>{1, 1}, {320, 160}, {77, 3}}) {
    const rgb_image image = gradient(size.first, size.second);
    rgb_image back;
    std::string reason;
    ASSERT_TRUE(decode_png(encode_png(image), back, reason)) << reason;
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.pixels, image.pixels);
  }
}

TEST(PngImage, DamagedFilesAreRefused)
{
  const std::vector<uint8> good = encode_png(gradient(40, 30));
  struct damage {
    const char* what;
    std::vector<uint8> bytes;
  };
  std::vector<damage> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated", std::vector<uint8>(good.begin(), good.begin() + long(good.size() / 2))});
  std::vector<uint8> flipped = good;
  // XOR flips one bit, so the byte is sure to differ whatever it held.
  flipped[good.size() / 2] ^= 0x40;
  cases.push_back({"a pixel byte changed", flipped});
  std::vector<uint8> signature = good;
  signature[1] = 'Q';
  cases.push_back({"signature", signature});
  std::vector<uint8> huge = good;
  // Byte 8 follows the eight signature bytes and is the high byte of a big-endian length. IHDR's
  // 13 becomes 0x7F00000D, far more than the file holds.
  huge[8] = 0x7F; // IHDR length
  cases.push_back({"chunk length past the end", huge});
  for (const damage& c : cases) {
    rgb_image image;
    std::string reason;
    EXPECT_FALSE(decode_png(c.bytes, image, reason)) << c.what;
    // A refusal must also tell the caller why.
    EXPECT_FALSE(reason.empty()) << c.what;
  }
}
