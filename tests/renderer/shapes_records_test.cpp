// The shapes file's stored records against bytes written out from their
// field tables by hand.
#include <gtest/gtest.h>

#include "shapes_bytes.h"
#include "shapes_records.h"
#include "stored_table_checks.h"
#include "wad_fixtures.h"

using namespace shapesfx;

namespace {

// Packs the record and compares it with the hand-written bytes, then unpacks those bytes, packs
// the result and compares again. The second half ends in bytes too, so T needs no comparison of
// its own. The buffers start out filled with 0xEE or 0x5A, so a byte or field that the table
// leaves unwritten shows up as a difference.
template <typename T>
void expect_both_ways(const stored_layout& layout, const T& record, const byte_vector& bytes)
{
  // The sizes must agree first, because unpack_records is given no length for the hand-written
  // bytes. A failure here leaves only this helper; the calling test goes on.
  ASSERT_EQ(bytes.size(), layout.stored_size) << layout.name;
  byte_vector packed(layout.stored_size, 0xEE);
  pack_records(layout, packed.data(), &record, 1);
  EXPECT_EQ(wadfx::hex(packed), wadfx::hex(bytes)) << layout.name;
  T back;
  memset(static_cast<void*>(&back), 0x5A, sizeof back);
  unpack_records(layout, bytes.data(), &back, 1);
  byte_vector again(layout.stored_size, 0xEE);
  pack_records(layout, again.data(), &back, 1);
  EXPECT_EQ(wadfx::hex(again), wadfx::hex(bytes)) << layout.name;
}

} // namespace

TEST(ShapesRecords, TablesAgreeWithTheirRecords)
{
  for (const stored_layout* l : {&stored_collection_header_record_layout, &stored_collection_definition_layout,
                                 &stored_color_layout, &stored_sequence_layout, &stored_low_level_shape_layout,
                                 &stored_bitmap_layout})
    EXPECT_EQ(storedfx::deep_layout_fault(*l), "") << l->name;
}

TEST(ShapesRecords, CollectionHeader)
{
  const stored_collection_header_record h = {-2, 0x8001, 0x01020304, 0x0A0B0C0D, -1, 0x7FFFFFFF};
  bytes_out b;
  // The 12 zeros stand for no field of the record: packing has to write them over the 0xEE filler
  // itself. The whole is 4 + 16 + 12 = 32 bytes.
  b.be16(-2).be16(0x8001).be32(0x01020304).be32(0x0A0B0C0D).be32(-1).be32(0x7FFFFFFF).zeros(12);
  expect_both_ways(stored_collection_header_record_layout, h, b.bytes);
}

TEST(ShapesRecords, CollectionDefinition)
{
  const stored_collection_definition d = {3, 2, 0xF00F, 256, 8, 0x00000026, 17, 0x1234, 200, 0x23456, -3, 0x345678, 1024, 99999};
  bytes_out b;
  b.be16(3).be16(2).be16(0xF00F).be16(256).be16(8).be32(0x26).be16(17).be32(0x1234).be16(200).be32(0x23456);
  b.be16(-3).be32(0x345678).be16(1024).be32(99999);
  expect_both_ways(stored_collection_definition_layout, d, b.bytes);
}

TEST(ShapesRecords, ColourKeepsFlagsAboveValue)
{
  const stored_color c = {0x80FE, 0xFFFF, 0x0102, 0x8000};
  bytes_out b;
  // The first 16-bit field is spelled out as two bytes: 0x80FE is stored big-endian, so the flags
  // 0x80 come first and the value 0xFE second.
  b.u8(0x80).u8(0xFE).be16(0xFFFF).be16(0x0102).be16(0x8000);
  expect_both_ways(stored_color_layout, c, b.bytes);
}

TEST(ShapesRecords, SequenceUpToItsIndexes)
{
  stored_sequence s = {};
  s.type = 1;
  s.flags = 0x4001;
  strcpy(s.name, "stride");
  s.number_of_views = 9;
  s.frames_per_view = 4;
  s.ticks_per_frame = 2;
  s.key_frame = -1;
  s.transfer_mode = 5;
  s.transfer_mode_period = 30;
  s.first_frame_sound = -1;
  s.key_frame_sound = 77;
  s.last_frame_sound = 300;
  s.pixels_to_world = 256;
  s.loop_frame = 3;
  bytes_out b;
  b.be16(1).be16(0x4001);
  // The array pads "stride" with 28 zeros to its full 34 bytes and the loop writes them all,
  // matching the name that was cleared with the rest of s.
  const char name[34] = "stride";
  for (char c : name)
    b.u8(uint8(c));
  b.be16(9).be16(4).be16(2).be16(-1).be16(5).be16(30).be16(-1).be16(77).be16(300).be16(256).be16(3).zeros(28);
  expect_both_ways(stored_sequence_layout, s, b.bytes);
}

TEST(ShapesRecords, LowLevelShape)
{
  const stored_low_level_shape f = {0xC000, 0x00018000, 7, -1, 2, -3, 4, -5, 6, -7, 8, -9, 10};
  bytes_out b;
  b.be16(0xC000).be32(0x00018000).be16(7).be16(-1).be16(2).be16(-3).be16(4).be16(-5).be16(6).be16(-7).be16(8);
  b.be16(-9).be16(10).zeros(8);
  expect_both_ways(stored_low_level_shape_layout, f, b.bytes);
}

TEST(ShapesRecords, BitmapUpToItsSlots)
{
  const stored_bitmap m = {128, 64, -1, 0xC000, 8};
  bytes_out b;
  b.be16(128).be16(64).be16(-1).be16(0xC000).be16(8).zeros(16);
  expect_both_ways(stored_bitmap_layout, m, b.bytes);
}
