/*
 * Checks a stored-record table in two ways: by adding up its widths and descending into nested
 * tables, and by sending generated bytes through the kind's routines and back. The expected bytes
 * come from a separate walk over the table that zeroes what packing does not keep, so the routines
 * are not measured against themselves. Faults are text, prefixed with each table's name on the way
 * down.
 */
#include "stored_table_checks.h"

namespace storedfx {

std::string deep_layout_fault(const stored_layout& layout)
{
  const std::string where = std::string(layout.name) + ": ";
  if (const char* fault = stored_layout_fault(layout))
    return where + fault;
  size_t stored = 0;
  for (size_t i = 0; i < layout.field_count; ++i) {
    const stored_field& f = layout.fields[i];
    stored += size_t(f.width) * f.count;
    if (f.kind != stored_nested)
      continue;
    // Must come first, as the comparisons below read through the pointer.
    if (!f.nested)
      return where + "field " + std::to_string(i) + " has no nested table";
    if (f.width != f.nested->stored_size)
      return where + "field " + std::to_string(i) + " is not stored as wide as " + f.nested->name;
    if (f.element_size != f.nested->memory_size)
      return where + "field " + std::to_string(i) + " is not as large in memory as " + f.nested->name;
    const std::string nested = deep_layout_fault(*f.nested);
    if (!nested.empty())
      return where + nested;
  }
  if (stored != layout.stored_size)
    return where + "widths add up to " + std::to_string(stored);
  return "";
}

byte_vector varied_bytes(const stored_layout& layout, size_t count, uint32 seed)
{
  byte_vector bytes(layout.stored_size * count);
  uint32 state = seed * 2654435761u + 1;
  for (uint8& b : bytes) {
    state = state * 1103515245u + 12345u;
    // Takes bits 23 to 30, since the low bits of such a generator repeat after a few steps.
    b = uint8(state >> 23);
  }
  return bytes;
}

namespace {

// Walks the stored form as the table lays it out, independently of the
// routine: clears what packing writes as zeros.
size_t clear_unkept(const stored_layout& layout, byte_vector& bytes, size_t at)
{
  for (size_t i = 0; i < layout.field_count; ++i) {
    const stored_field& f = layout.fields[i];
    switch (f.kind) {
      case stored_reserved:
        for (size_t j = 0; j < f.count; ++j)
          bytes.at(at + j) = 0;
        break;
      case stored_name:
        // A name's count is its length in bytes, so one of 64 at offset 10 loses byte 73, its
        // terminator.
        bytes.at(at + f.count - 1) = 0;
        break;
      case stored_nested:
        // Elements lie one width apart. The returned offset is ignored because the step below
        // passes the whole field.
        for (size_t j = 0; j < f.count; ++j)
          clear_unkept(*f.nested, bytes, at + j * f.width);
        break;
      default:
        break;
    }
    at += size_t(f.width) * f.count;
  }
  return at;
}

} // namespace

byte_vector after_round_trip(const stored_layout& layout, const byte_vector& bytes, size_t count)
{
  byte_vector expected = bytes;
  // Carried from record to record, so it must end exactly at the size of the bytes.
  size_t at = 0;
  for (size_t i = 0; i < count; ++i)
    at = clear_unkept(layout, expected, at);
  EXPECT_EQ(at, bytes.size());
  return expected;
}

void check_record_kind(const record_kind& kind)
{
  SCOPED_TRACE(kind.name);
  EXPECT_EQ(deep_layout_fault(kind.layout), "");
  EXPECT_EQ(kind.layout.stored_size, kind.stored_size);
  EXPECT_EQ(kind.layout.memory_size, kind.memory_size);
  EXPECT_STREQ(kind.layout.name, kind.name);
  for (size_t count : {size_t(0), size_t(1), size_t(3)}) {
    SCOPED_TRACE(count);
    const byte_vector bytes = varied_bytes(kind.layout, count, uint32(count + kind.stored_size));
    EXPECT_EQ(kind.round_trip(bytes, count), after_round_trip(kind.layout, bytes, count));
  }
}

} // namespace storedfx
