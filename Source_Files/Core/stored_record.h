// Stored records described once, as tables of their fields.
//
// A stored form is big-endian and packed field by field without gaps.  A
// record's table lists its fields in stored order; each entry says where the
// member lies in the record (offsetof), its stored width, its signedness and
// how many elements an array holds, all taken from the member's declaration
// so that the table cannot disagree with the record.  Besides integers a
// table holds reserved bytes, fixed-size character fields and nested records
// (points, textures, damage definitions), which have tables of their own.
// One routine packs and one unpacks any record from its table; they check
// nothing but that the caller hands the table its own record type, and never
// allocate.
//
// Every table is checked where it is defined, when the program is compiled:
// its stored widths must add up to the record's SIZEOF_ size and its members
// must lie inside the record without overlapping (STORED_LAYOUT).
#ifndef CORVANE_STORED_RECORD_H
#define CORVANE_STORED_RECORD_H

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "cstypes.h"

struct stored_layout;

enum stored_kind : uint8 {
  stored_integer,    // an 8-, 16- or 32-bit member, or an array of them
  stored_characters, // a character array moved whole, whatever follows its zero
  stored_name,       // a character array whose last byte is cleared on reading
  stored_reserved,   // bytes with no member: written as zeros, skipped on reading
  stored_cleared,    // a member that is not stored: cleared on reading
  stored_nested      // a nested record, or an array of them, with a table of its own
};

struct stored_field {
  stored_kind kind;
  bool is_signed;
  uint16 count;              // elements (bytes for characters and reserved bytes)
  uint16 width;              // stored bytes of one element; 0 when not stored
  uint32 offset;             // of the member in the record; 0 for reserved bytes
  uint32 element_size;       // bytes of one element in memory; 0 for reserved bytes
  const stored_layout* nested; // the nested record's table
};

struct stored_layout {
  const char* name;
  size_t stored_size; // the record's SIZEOF_ size
  size_t memory_size; // sizeof the record
  const stored_field* fields;
  size_t field_count;
};

// Bytes a field takes in the stored form.
constexpr size_t stored_field_bytes(const stored_field& field) { return size_t(field.width) * field.count; }

// What is wrong with a table, or nullptr when nothing is: the stored widths
// must add up to the stored size, integers be 1, 2 or 4 bytes wide, and every
// member lie inside the record, apart from every other.  Nested tables are
// checked where they are defined.
constexpr const char* stored_layout_fault(const stored_layout& layout)
{
  size_t stored = 0;
  for (size_t i = 0; i < layout.field_count; ++i) {
    const stored_field& f = layout.fields[i];
    if (f.count == 0)
      return "a field without elements";
    switch (f.kind) {
      case stored_integer:
        if ((f.width != 1 && f.width != 2 && f.width != 4) || f.element_size != f.width)
          return "an integer that is neither 8, 16 nor 32 bits wide in both forms";
        break;
      case stored_characters:
      case stored_name:
      case stored_reserved:
        if (f.width != 1)
          return "bytes stored wider than a byte";
        break;
      case stored_cleared:
        if (f.width != 0)
          return "a member both stored and cleared";
        break;
      case stored_nested:
        // The nested table may lie in another module, where its address
        // is no constant: STORED_RECORD always names one.
        if (f.width == 0)
          return "a nested record that takes no bytes";
        break;
    }
    stored += stored_field_bytes(f);
    if (f.kind == stored_reserved)
      continue;
    const size_t end = size_t(f.offset) + size_t(f.element_size) * f.count;
    if (f.element_size == 0 || end > layout.memory_size)
      return "a member outside the record";
    for (size_t j = 0; j < i; ++j) {
      const stored_field& g = layout.fields[j];
      if (g.kind == stored_reserved)
        continue;
      const size_t g_end = size_t(g.offset) + size_t(g.element_size) * g.count;
      if (f.offset < g_end && g.offset < end)
        return "two fields share a member";
    }
  }
  if (stored != layout.stored_size)
    return "the stored widths do not add up to the record's size";
  return nullptr;
}

// The routines over untyped records; record_size must be the table's.
uint8* pack_stored_records(const stored_layout& layout, uint8* stream, const void* records, size_t record_size,
                           size_t count);
const uint8* unpack_stored_records(const stored_layout& layout, const uint8* stream, void* records,
                                   size_t record_size, size_t count);

// count records packed into stream, or unpacked from it; each returns the
// position after the last record, count times the stored size further on.
template <typename T>
inline uint8* pack_records(const stored_layout& layout, uint8* stream, const T* records, size_t count)
{
  return pack_stored_records(layout, stream, records, sizeof(T), count);
}
template <typename T>
inline const uint8* unpack_records(const stored_layout& layout, const uint8* stream, T* records, size_t count)
{
  return unpack_stored_records(layout, stream, records, sizeof(T), count);
}

namespace stored_record_detail {

template <typename T>
struct elements {
  typedef T type;
  static constexpr size_t count = 1;
};
template <typename T, size_t N>
struct elements<T[N]> {
  typedef T type;
  static constexpr size_t count = N;
};

template <typename Record, typename Member>
constexpr stored_field member_field(stored_kind kind, bool is_signed, size_t offset, size_t width,
                                    const stored_layout* nested)
{
  static_assert(std::is_standard_layout<Record>::value, "a stored record must be standard-layout");
  static_assert(elements<Member>::count <= 0xFFFF, "an array too long for a table");
  typedef typename elements<Member>::type element;
  return stored_field{kind,
                      is_signed,
                      uint16(elements<Member>::count),
                      uint16(width),
                      uint32(offset),
                      uint32(sizeof(element)),
                      nested};
}

template <typename Record, typename Member>
constexpr stored_field integer_field(size_t offset)
{
  typedef typename elements<Member>::type element;
  static_assert(std::is_integral<element>::value && !std::is_same<element, bool>::value &&
                    !std::is_same<element, char>::value &&
                    (sizeof(element) == 1 || sizeof(element) == 2 || sizeof(element) == 4),
                "a stored integer is an 8-, 16- or 32-bit integer, or an array of them (texts are characters)");
  return member_field<Record, Member>(stored_integer, std::is_signed<element>::value, offset, sizeof(element),
                                      nullptr);
}

template <typename Record, typename Member>
constexpr stored_field character_field(stored_kind kind, size_t offset)
{
  static_assert(std::is_same<typename elements<Member>::type, char>::value, "a character field is a char array");
  return member_field<Record, Member>(kind, false, offset, 1, nullptr);
}

template <typename Record, typename Member, typename Nested>
constexpr stored_field nested_field(size_t offset, const stored_layout& nested, size_t nested_stored_size)
{
  static_assert(std::is_same<typename elements<Member>::type, Nested>::value,
                "a nested field is the record its table describes, or an array of it");
  return member_field<Record, Member>(stored_nested, false, offset, nested_stored_size, &nested);
}

template <typename Record, typename Member>
constexpr stored_field cleared_field(size_t offset)
{
  static_assert(std::is_trivial<typename elements<Member>::type>::value, "a cleared member is plain data");
  return member_field<Record, Member>(stored_cleared, false, offset, 0, nullptr);
}

} // namespace stored_record_detail

// Table entries, in stored order.
#define STORED_INTEGER(record, member) \
  stored_record_detail::integer_field<record, decltype(record::member)>(offsetof(record, member))
#define STORED_CHARACTERS(record, member) \
  stored_record_detail::character_field<record, decltype(record::member)>(stored_characters, offsetof(record, member))
#define STORED_NAME(record, member) \
  stored_record_detail::character_field<record, decltype(record::member)>(stored_name, offsetof(record, member))
// nested names the member's record type; its table is nested_layout.
#define STORED_RECORD(record, member, nested)                                                                   \
  stored_record_detail::nested_field<record, decltype(record::member), nested>(offsetof(record, member),          \
                                                                               nested##_layout, SIZEOF_##nested)
#define STORED_RESERVED(bytes) stored_field{stored_reserved, false, uint16(bytes), 1, 0, 0, nullptr}
#define STORED_CLEARED(record, member) \
  stored_record_detail::cleared_field<record, decltype(record::member)>(offsetof(record, member))

// Defines record_layout from the entries in record_fields, and checks it.
// A table named in a header is declared there as
// `extern const stored_layout record_layout;`.
#define STORED_LAYOUT(record)                                                                            \
  constexpr stored_layout record##_layout = {#record, SIZEOF_##record, sizeof(record), record##_fields, \
                                             std::size(record##_fields)};                              \
  static_assert(stored_layout_fault(record##_layout) == nullptr, "the table of " #record " is unsound")

// The final check of a named routine, with the fatal check macro of the
// defining module: S is the moving position, Stream the start and Count the
// number of records.
#define STORED_LENGTH_CHECK(check, record) check((S - Stream) == static_cast<ptrdiff_t>(Count*SIZEOF_##record))

// The named routines of a record: unpack_record and pack_record over Count
// records, each ending with the check that exactly Count times the record's
// size moved.
#define STORED_FORM_ROUTINES(record, check)                                          \
  const uint8* unpack_##record(const uint8* Stream, record* Objects, size_t Count)   \
  {                                                                                  \
    const uint8* S = unpack_records(record##_layout, Stream, Objects, Count);        \
    STORED_LENGTH_CHECK(check, record);                                              \
    return S;                                                                        \
  }                                                                                  \
  uint8* pack_##record(uint8* Stream, const record* Objects, size_t Count)           \
  {                                                                                  \
    uint8* S = pack_records(record##_layout, Stream, Objects, Count);                \
    STORED_LENGTH_CHECK(check, record);                                              \
    return S;                                                                        \
  }

#endif
