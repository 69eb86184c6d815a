// The table routine on a record that holds every kind of field, pinned by
// bytes; the table check against broken tables; and every table of the wad
// records adding up and round-tripping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stored_record.h"
#include "stored_table_checks.h"
#include "wad_private.h"

namespace {

// Packs and unpacks a record through a table of its fields and compares both directions with fixed
// bytes. One function builds the record in memory and one array holds its stored form, so neither
// direction is judged only by the other. Further tests give the table check broken layouts and
// expect the fault by name, use a layout with a record of another size and expect the program to
// stop, and pass the wad record kinds to a shared check.
struct sample_point {
  int16 x;
  uint16 y;
};
const size_t SIZEOF_sample_point = 4;

struct sample_record {
  uint16 flags;
  int32 value;
  int16 list[3];
  char text[5];
  char name[4];
  sample_point points[2];
  uint16 kept;   // not in the table
  int32 cleared; // not stored, cleared on reading
};
// The stored widths in table order: 2 + 4 + 3 * 2 + 3 + 5 + 4 + 2 * 4 = 32. The members kept and
// cleared add nothing.
const size_t SIZEOF_sample_record = 32;

constexpr stored_field sample_point_fields[] = {
    STORED_INTEGER(sample_point, x),
    STORED_INTEGER(sample_point, y),
};
STORED_LAYOUT(sample_point);

// The three reserved bytes leave every later field at an odd place.
constexpr stored_field sample_record_fields[] = {
    STORED_INTEGER(sample_record, flags),
    STORED_INTEGER(sample_record, value),
    STORED_INTEGER(sample_record, list),
    STORED_RESERVED(3),
    STORED_CHARACTERS(sample_record, text),
    STORED_NAME(sample_record, name),
    STORED_RECORD(sample_record, points, sample_point),
    STORED_CLEARED(sample_record, cleared),
};
STORED_LAYOUT(sample_record);

// Integers are stored with the highest byte first and negative ones in two's complement, so -2 in
// value becomes FF FF FF FE.
const uint8 sample_bytes[SIZEOF_sample_record] = {
    0x80, 0x01,                         // flags
    0xFF, 0xFF, 0xFF, 0xFE,             // value
    0x00, 0x01, 0xFF, 0xFF, 0x7F, 0xFF, // list
    0x00, 0x00, 0x00,                   // reserved
    'a',  'b',  0,    'c',  'd',        // text
    'w',  'x',  'y',  'z',              // name, without its zero
    0xFF, 0xFD, 0xFF, 0xFE,             // points[0]
    0x00, 0x04, 0x00, 0x05,             // points[1]
};

sample_record sample()
{
  sample_record r;
  memset(&r, 0, sizeof(r));
  r.flags = 0x8001;
  r.value = -2;
  r.list[0] = 1;
  r.list[1] = -1;
  r.list[2] = 0x7FFF;
  // Copied by size, since a string copy would stop at the zero and lose "cd".
  memcpy(r.text, "ab\0cd", 5);
  // All four bytes are used and no terminator is left, so packing must take the length from the
  // table and not look for a zero.
  memcpy(r.name, "wxyz", 4);
  r.points[0] = {-3, 0xFFFE};
  r.points[1] = {4, 5};
  // This and the next member are nonzero so that packing them by mistake would change the bytes.
  r.kept = 0x1234;
  r.cleared = 99;
  return r;
}

TEST(StoredRecord, EveryKindOfFieldPacksAsItsTableSays)
{
  // The entries come from the members' declarations.
  EXPECT_EQ(sample_record_fields[0].width, 2);
  EXPECT_FALSE(sample_record_fields[0].is_signed);
  EXPECT_EQ(sample_record_fields[1].offset, offsetof(sample_record, value));
  EXPECT_TRUE(sample_record_fields[1].is_signed);
  EXPECT_EQ(sample_record_fields[2].count, 3);
  // Entry 6 is points, because the reserved bytes take up entry 3 without having a member.
  EXPECT_EQ(sample_record_fields[6].element_size, sizeof(sample_point));

  const sample_record records[2] = {sample(), sample()};
  uint8 out[2 * SIZEOF_sample_record];
  // The filler shows up in the comparison if packing skips a byte, the reserved ones included.
  memset(out, 0xEE, sizeof(out));
  // The result points just past the last byte written, here 2 * 32 = 64 bytes on, so calls can be
  // chained.
  EXPECT_EQ(pack_records(sample_record_layout, out, records, 2), out + sizeof(out));
  EXPECT_EQ(memcmp(out, sample_bytes, SIZEOF_sample_record), 0);
  EXPECT_EQ(memcmp(out + SIZEOF_sample_record, sample_bytes, SIZEOF_sample_record), 0);
}

TEST(StoredRecord, UnpackingSkipsReservedBytesAndClearsWhatIsNotKept)
{
  uint8 in[SIZEOF_sample_record];
  memcpy(in, sample_bytes, sizeof(in));
  // The reserved bytes begin after flags, value and list: 2 + 4 + 6 = 12.
  memset(in + 12, 0xA5, 3); // reserved bytes are never read

  sample_record r;
  // Filling with 0x77 makes an untouched kept read 0x7777, and shows that the zero in cleared was
  // really written.
  memset(&r, 0x77, sizeof(r));
  EXPECT_EQ(unpack_records(sample_record_layout, in, &r, 1), in + sizeof(in));
  EXPECT_EQ(r.flags, 0x8001);
  EXPECT_EQ(r.value, -2);
  EXPECT_EQ(r.list[1], -1);
  EXPECT_EQ(r.list[2], 0x7FFF);
  EXPECT_EQ(memcmp(r.text, "ab\0cd", 5), 0); // whole, past its zero
  EXPECT_STREQ(r.name, "wxy");              // cut to stay terminated
  EXPECT_EQ(r.points[0].x, -3);
  EXPECT_EQ(r.points[0].y, 0xFFFE);
  EXPECT_EQ(r.points[1].y, 5);
  EXPECT_EQ(r.cleared, 0);
  EXPECT_EQ(r.kept, 0x7777); // not in the table: as it was

  // No records: nothing moves, nothing is touched, no buffer is needed.
  EXPECT_EQ(unpack_records(sample_record_layout, in, &r, 0), in);
  // The record type is spelled out because a null pointer gives the compiler nothing to deduce it
  // from.
  EXPECT_EQ(pack_records<sample_record>(sample_record_layout, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(r.kept, 0x7777);
}

TEST(StoredRecord, BrokenTablesAreNamed)
{
  static constexpr stored_field only_x[] = {STORED_INTEGER(sample_point, x)};
  static constexpr stored_field x_twice[] = {STORED_INTEGER(sample_point, x), STORED_INTEGER(sample_point, x)};
  static constexpr stored_field no_bytes[] = {STORED_INTEGER(sample_point, x), STORED_INTEGER(sample_point, y),
                                              STORED_RESERVED(0)};
  static constexpr stored_field odd_width[] = {{stored_integer, false, 1, 3, 0, 3, nullptr},
                                               STORED_RESERVED(1)};
  static constexpr stored_field stored_and_cleared[] = {{stored_cleared, false, 1, 2, 0, 2, nullptr},
                                                        STORED_INTEGER(sample_point, y)};
  // Each table has one fault. The widths in "twice" (2 + 2), "empty" (2 + 2 + 0) and "odd" (3 + 1)
  // do reach 4, so the sum cannot be what is reported. In "outside" the record is only 2 bytes
  // long in memory, while y starts at offset 2.
  struct broken {
    stored_layout layout;
    const char* fault;
  } cases[] = {
      {{"short", 4, 4, only_x, 1}, "the stored widths do not add up to the record's size"},
      {{"twice", 4, 4, x_twice, 2}, "two fields share a member"},
      {{"outside", 4, 2, sample_point_fields, 2}, "a member outside the record"},
      {{"empty", 4, 4, no_bytes, 3}, "a field without elements"},
      {{"odd", 4, 4, odd_width, 2}, "an integer that is neither 8, 16 nor 32 bits wide in both forms"},
      {{"cleared", 4, 4, stored_and_cleared, 2}, "a member both stored and cleared"},
  };
  for (const broken& c : cases) {
    const char* fault = stored_layout_fault(c.layout);
    // A null result means no fault; the word "none" gives the comparison a string to print.
    EXPECT_STREQ(fault ? fault : "none", c.fault) << c.layout.name;
  }
  // Evaluated by the compiler, so a mistake in the sample table stops the build.
  static_assert(stored_layout_fault(sample_record_layout) == nullptr, "the sample table is sound");
}

TEST(StoredRecordDeathTest, ATableGivenAnotherRecordStopsTheProgram)
{
  // This style runs the test program afresh for each death test instead of carrying on in a forked
  // copy.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  uint8 bytes[SIZEOF_sample_record] = {0};
  sample_record r;
  EXPECT_DEATH(unpack_records(sample_point_layout, bytes, &r, 1),
               "Assertion failed: record_size == layout.memory_size");
  EXPECT_DEATH(pack_records(sample_point_layout, bytes, &r, 1),
               "Assertion failed: record_size == layout.memory_size");
}

TEST(StoredRecord, EveryWadRecordKindAddsUpAndRoundTrips)
{
  const storedfx::record_kind kinds[] = {
      STORED_KIND(wad_header),
      STORED_KIND(entry_header),
      STORED_KIND(old_entry_header),
      STORED_KIND(directory_entry),
      STORED_KIND(old_directory_entry),
      STORED_TABLE_KIND(encapsulated_wad_data),
      STORED_TABLE_KIND(sample_record),
  };
  for (const storedfx::record_kind& kind : kinds)
    storedfx::check_record_kind(kind);
}

} // namespace
