// The one routine that packs and the one that unpacks a record from its table.
#include "stored_record.h"

#include <cstring>

#include "Packing.h"
#include "csalerts.h"

namespace {

// Members are reached through their byte offset and moved with memcpy of
// the member's own width, so that nothing depends on the host's byte order,
// alignment rules or pointer size.

// Record to bytes.
struct packing {
  typedef uint8* bytes;
  typedef const uint8* member;

  static void integers8(bytes& S, member m, size_t count)
  {
    std::memcpy(S, m, count);
    S += count;
  }
  static void integers16(bytes& S, member m, size_t count)
  {
    for (size_t i = 0; i < count; ++i, m += 2) {
      uint16 value;
      std::memcpy(&value, m, 2);
      pack_be_uint16(S, value);
    }
  }
  static void integers32(bytes& S, member m, size_t count)
  {
    for (size_t i = 0; i < count; ++i, m += 4) {
      uint32 value;
      std::memcpy(&value, m, 4);
      pack_be_uint32(S, value);
    }
  }
  static void characters(bytes& S, member m, size_t count)
  {
    std::memcpy(S, m, count);
    S += count;
  }
  static void name(bytes& S, member m, size_t count) { characters(S, m, count); }
  static void reserved(bytes& S, size_t count)
  {
    std::memset(S, 0, count);
    S += count;
  }
  static void cleared(member, size_t) {}
};

// Bytes to record.
struct unpacking {
  typedef const uint8* bytes;
  typedef uint8* member;

  static void integers8(bytes& S, member m, size_t count)
  {
    std::memcpy(m, S, count);
    S += count;
  }
  static void integers16(bytes& S, member m, size_t count)
  {
    for (size_t i = 0; i < count; ++i, m += 2) {
      uint16 value;
      unpack_be_uint16(S, value);
      std::memcpy(m, &value, 2);
    }
  }
  static void integers32(bytes& S, member m, size_t count)
  {
    for (size_t i = 0; i < count; ++i, m += 4) {
      uint32 value;
      unpack_be_uint32(S, value);
      std::memcpy(m, &value, 4);
    }
  }
  static void characters(bytes& S, member m, size_t count)
  {
    std::memcpy(m, S, count);
    S += count;
  }
  // The bytes come from outside: the name stays terminated.
  static void name(bytes& S, member m, size_t count)
  {
    characters(S, m, count);
    m[count - 1] = 0;
  }
  static void reserved(bytes& S, size_t count) { S += count; }
  static void cleared(member m, size_t size) { std::memset(m, 0, size); }
};

// One record's fields in stored order, in the direction Move gives.
template <typename Move>
typename Move::bytes walk(const stored_layout& layout, typename Move::bytes S, typename Move::member record)
{
  const stored_field* const end = layout.fields + layout.field_count;
  for (const stored_field* f = layout.fields; f != end; ++f) {
    typename Move::member member = record + f->offset;
    switch (f->kind) {
      case stored_integer:
        if (f->width == 1)
          Move::integers8(S, member, f->count);
        else if (f->width == 2)
          Move::integers16(S, member, f->count);
        else
          Move::integers32(S, member, f->count);
        break;
      case stored_characters:
        Move::characters(S, member, f->count);
        break;
      case stored_name:
        Move::name(S, member, f->count);
        break;
      case stored_reserved:
        Move::reserved(S, f->count);
        break;
      case stored_cleared:
        Move::cleared(member, size_t(f->element_size) * f->count);
        break;
      case stored_nested:
        for (size_t i = 0; i < f->count; ++i, member += f->element_size)
          S = walk<Move>(*f->nested, S, member);
        break;
    }
  }
  return S;
}

template <typename Move>
typename Move::bytes walk_records(const stored_layout& layout, typename Move::bytes S, typename Move::member records,
                                  size_t record_size, size_t count)
{
  // A table given another record type is our own fault.
  vassert(record_size == layout.memory_size);
  for (size_t i = 0; i < count; ++i, records += record_size)
    S = walk<Move>(layout, S, records);
  return S;
}

} // namespace

uint8* pack_stored_records(const stored_layout& layout, uint8* stream, const void* records, size_t record_size,
                           size_t count)
{
  return walk_records<packing>(layout, stream, static_cast<const uint8*>(records), record_size, count);
}

const uint8* unpack_stored_records(const stored_layout& layout, const uint8* stream, void* records,
                                   size_t record_size, size_t count)
{
  return walk_records<unpacking>(layout, stream, static_cast<uint8*>(records), record_size, count);
}
