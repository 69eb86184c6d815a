// Checks shared by the tests of the stored-record tables: each table against
// its record's sizes (nested tables included) and a round trip of every
// record kind from bytes to records and back, through the kind's own
// routines.
#ifndef CORVANE_TEST_STORED_TABLE_CHECKS_H
#define CORVANE_TEST_STORED_TABLE_CHECKS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stored_record.h"

namespace storedfx {

typedef std::vector<uint8> byte_vector;

// What is wrong with a table and the tables nested in it, or "" when
// nothing is: the table's own check, its widths summed by hand against its
// stored size, and every nested field against the nested table.
std::string deep_layout_fault(const stored_layout& layout);

// count records' worth of stored bytes that change from one byte to the next.
byte_vector varied_bytes(const stored_layout& layout, size_t count, uint32 seed);

// What packing gives back after unpacking bytes: the same bytes, with the
// reserved ones zero and the last byte of each name cleared.
byte_vector after_round_trip(const stored_layout& layout, const byte_vector& bytes, size_t count);

// Unpacks count records from bytes into records filled with a pattern and
// packs them again, checking that each routine moved exactly the bytes.
template <typename T, const uint8* (*Unpack)(const uint8*, T*, size_t), uint8* (*Pack)(uint8*, const T*, size_t)>
byte_vector through_routines(const byte_vector& bytes, size_t count)
{
  std::vector<T> records(count + 1);
  std::memset(static_cast<void*>(records.data()), 0x5A, sizeof(T) * records.size());
  EXPECT_EQ(Unpack(bytes.data(), records.data(), count), bytes.data() + bytes.size());
  byte_vector out(bytes.size(), 0xEE);
  EXPECT_EQ(Pack(out.data(), records.data(), count), out.data() + out.size());
  return out;
}

// The same through the table routine, for records without named routines.
template <typename T, const stored_layout& Layout>
byte_vector through_table(const byte_vector& bytes, size_t count)
{
  std::vector<T> records(count + 1);
  std::memset(static_cast<void*>(records.data()), 0x5A, sizeof(T) * records.size());
  EXPECT_EQ(unpack_records(Layout, bytes.data(), records.data(), count), bytes.data() + bytes.size());
  byte_vector out(bytes.size(), 0xEE);
  EXPECT_EQ(pack_records(Layout, out.data(), records.data(), count), out.data() + out.size());
  return out;
}

// One record kind: its table, the sizes the table must agree with, and the
// round trip through its routines.
struct record_kind {
  const char* name;
  const stored_layout& layout;
  size_t stored_size; // SIZEOF_
  size_t memory_size; // sizeof
  byte_vector (*round_trip)(const byte_vector& bytes, size_t count);
};

// The table adds up, and count records round-trip for counts 0, 1 and 3.
void check_record_kind(const record_kind& kind);

} // namespace storedfx

// A kind with named pack_ and unpack_ routines.
#define STORED_KIND(record)                                                                     \
  storedfx::record_kind{#record, record##_layout, SIZEOF_##record, sizeof(record),              \
                        storedfx::through_routines<record, unpack_##record, pack_##record>}
// A kind packed only through its table, inside larger records.
#define STORED_TABLE_KIND(record)                                                               \
  storedfx::record_kind{#record, record##_layout, SIZEOF_##record, sizeof(record),              \
                        storedfx::through_table<record, record##_layout>}

#endif
