/*
 * Builds a small, valid collection in memory as big-endian bytes, so that tests can decode it or
 * damage one field at a known offset. The two helpers append a sequence and a low-level shape;
 * reference_collection appends the rest and calls them in storage order. Nothing is patched
 * afterwards, so the order of the appends alone fixes the layout, and the size checks along the
 * way catch any drift from the REF_ offsets.
 */
#include "shapes_bytes.h"

#include <cstring>

#include <gtest/gtest.h>

namespace shapesfx {

namespace {

// Appends 88 fixed bytes and two more per index. "walk" has two indexes and takes 92, so the next
// sequence starts at 78 + 92 = 170.
void sequence(bytes_out& out, const char* name, int16 view_code, int16 frames, int16 first_sound, int16 key_sound,
              int16 last_sound, const std::vector<int16>& indexes)
{
  out.be16(1).be16(0);
  char field[34] = {};
  strncpy(field, name, sizeof field - 1);
  for (char c : field)
    out.u8(uint8(c));
  out.be16(view_code).be16(frames).be16(3).be16(1).be16(0).be16(1);
  out.be16(first_sound).be16(key_sound).be16(last_sound).be16(512).be16(0);
  out.zeros(28);
  for (int16 i : indexes)
    out.be16(i);
}

void low_level(bytes_out& out, uint16 flags, int16 bitmap)
{
  out.be16(flags).be32(0x8000).be16(bitmap);
  for (int16 v = 1; v <= 10; ++v)
    out.be16(v * 10 + bitmap);
  out.zeros(8);
}

} // namespace

byte_vector reference_collection()
{
  bytes_out out;
  out.be16(3).be16(2).be16(0x0102).be16(4).be16(1).be32(REF_COLORS);
  out.be16(2).be32(REF_SEQUENCE_TABLE).be16(2).be32(REF_LOW_LEVEL_TABLE).be16(3).be32(REF_BITMAP_TABLE);
  out.be16(512).be32(REF_LENGTH);
  EXPECT_EQ(out.size(), size_t(REF_COLORS));
  for (int i = 0; i < 4; ++i)
    out.u8(i == 3 ? 0x80 : 0).u8(10 + i).be16(0x1100 * (i + 1)).be16(0x1100 * (i + 1) + 1).be16(0x1100 * (i + 1) + 2);
  EXPECT_EQ(out.size(), size_t(REF_SEQUENCE_TABLE));
  out.be32(REF_SEQUENCE_0).be32(REF_SEQUENCE_1);
  sequence(out, "walk", 10, 2, 4, 5, 6, {1, 0});
  EXPECT_EQ(out.size(), size_t(REF_SEQUENCE_1));
  sequence(out, "turn", 9, 1, -1, -1, -1, {0, 1, 2, 3, 4});
  EXPECT_EQ(out.size(), size_t(REF_LOW_LEVEL_TABLE));
  out.be32(REF_LOW_LEVEL_0).be32(REF_LOW_LEVEL_1);
  low_level(out, 0x8000, 0);
  low_level(out, 0, 2);
  EXPECT_EQ(out.size(), size_t(REF_BITMAP_TABLE));
  out.be32(REF_BITMAP_PACKED).be32(REF_BITMAP_ROWS).be32(REF_BITMAP_TEXTURE);
  // Packed: width 2, height 3, -1, column order, 8 bits; slots; two runs.
  out.be16(2).be16(3).be16(-1).be16(0x8000).be16(8).zeros(16).zeros(3 * 4);
  // The run's end is exclusive: 1 to 3 covers rows 1 and 2 and so needs two pixel bytes.
  out.be16(1).be16(3).u8(5).u8(6);
  out.be16(0).be16(0);
  EXPECT_EQ(out.size(), size_t(REF_BITMAP_ROWS));
  out.be16(3).be16(2).be16(4).be16(0).be16(8).zeros(16).zeros(3 * 4);
  for (int i = 0; i < 8; ++i)
    out.u8(20 + i);
  EXPECT_EQ(out.size(), size_t(REF_BITMAP_TEXTURE));
  out.be16(128).be16(128).be16(128).be16(0x8000).be16(8).zeros(16).zeros(129 * 4);
  for (int i = 0; i < 128 * 128; ++i)
    out.u8(uint8(i % 7 + 1));
  EXPECT_EQ(out.size(), size_t(REF_LENGTH));
  return out.bytes;
}

} // namespace shapesfx
