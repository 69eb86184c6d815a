// Shapes data written byte by byte for the shapes tests, apart from the data
// builder: big-endian words appended where a test says, and one collection
// whose every offset is worked out by hand.
#ifndef CORVANE_TEST_SHAPES_BYTES_H
#define CORVANE_TEST_SHAPES_BYTES_H

#include <vector>

#include "cstypes.h"

namespace shapesfx {

typedef std::vector<uint8> byte_vector;

struct bytes_out {
  byte_vector bytes;
  bytes_out& u8(uint32 v)
  {
    bytes.push_back(uint8(v));
    return *this;
  }
  bytes_out& be16(int32 v)
  {
    bytes.push_back(uint8(v >> 8));
    bytes.push_back(uint8(v));
    return *this;
  }
  bytes_out& be32(int32 v)
  {
    for (int s = 24; s >= 0; s -= 8)
      bytes.push_back(uint8(uint32(v) >> s));
    return *this;
  }
  bytes_out& zeros(size_t n)
  {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  size_t size() const { return bytes.size(); }
  void put32(size_t at, int32 v)
  {
    for (int i = 0; i < 4; ++i)
      bytes[at + size_t(i)] = uint8(uint32(v) >> (24 - 8 * i));
  }
};

// Where the reference collection's parts lie.
enum : int32 {
  REF_COLORS = 38,
  REF_SEQUENCE_TABLE = 70,
  REF_SEQUENCE_0 = 78,
  REF_SEQUENCE_1 = 170,
  REF_LOW_LEVEL_TABLE = 268,
  REF_LOW_LEVEL_0 = 276,
  REF_LOW_LEVEL_1 = 312,
  REF_BITMAP_TABLE = 348,
  REF_BITMAP_PACKED = 360,  // column order, 2 wide, 3 high, packed runs
  REF_BITMAP_ROWS = 408,    // row order, 3 wide, 2 high, 4 bytes per row
  REF_BITMAP_TEXTURE = 454, // column order, 128 x 128, unpacked
  REF_LENGTH = 454 + 26 + 129 * 4 + 128 * 128
};

// Type 2, flags 0x0102, one table of 4 colours (colour i: flags 0x80 for
// i = 3, value 10 + i, components 0x1100 * (i + 1) and their neighbours);
// sequence 0 "walk": view code 10, 2 frames (indexes 1, 0), sounds 4, 5, 6;
// sequence 1 "turn": view code 9 (5 views), 1 frame each (indexes 0..4),
// no sounds; low-level 0 over bitmap 0 mirrored horizontally, low-level 1
// over bitmap 2; the three bitmaps above.  The packed bitmap's column 0
// runs over rows 1-2 with pixels 5, 6; column 1 is empty.
byte_vector reference_collection();

} // namespace shapesfx

#endif
