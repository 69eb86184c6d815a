// The one routine that packs and the one that unpacks a record from its table.
#include "stored_record.h"

#include <cstring>

#include "Packing.h"
#include "csalerts.h"

namespace {

// Members are reached through their byte offset and moved with memcpy of
// the member's own width, so that nothing depends on the host's byte order,
// alignment rules or pointer size.
uint8* pack_fields(const stored_layout& layout, uint8* S, const uint8* record)
{
  const stored_field* const end = layout.fields + layout.field_count;
  for (const stored_field* f = layout.fields; f != end; ++f) {
    const uint8* member = record + f->offset;
    switch (f->kind) {
      case stored_integer:
        if (f->width == 2) {
          for (size_t i = 0; i < f->count; ++i, member += 2) {
            uint16 value;
            std::memcpy(&value, member, 2);
            pack_be_uint16(S, value);
          }
        } else {
          for (size_t i = 0; i < f->count; ++i, member += 4) {
            uint32 value;
            std::memcpy(&value, member, 4);
            pack_be_uint32(S, value);
          }
        }
        break;
      case stored_characters:
      case stored_name:
        std::memcpy(S, member, f->count);
        S += f->count;
        break;
      case stored_reserved:
        std::memset(S, 0, f->count);
        S += f->count;
        break;
      case stored_cleared:
        break;
      case stored_nested:
        for (size_t i = 0; i < f->count; ++i, member += f->element_size)
          S = pack_fields(*f->nested, S, member);
        break;
    }
  }
  return S;
}

const uint8* unpack_fields(const stored_layout& layout, const uint8* S, uint8* record)
{
  const stored_field* const end = layout.fields + layout.field_count;
  for (const stored_field* f = layout.fields; f != end; ++f) {
    uint8* member = record + f->offset;
    switch (f->kind) {
      case stored_integer:
        if (f->width == 2) {
          for (size_t i = 0; i < f->count; ++i, member += 2) {
            uint16 value;
            unpack_be_uint16(S, value);
            std::memcpy(member, &value, 2);
          }
        } else {
          for (size_t i = 0; i < f->count; ++i, member += 4) {
            uint32 value;
            unpack_be_uint32(S, value);
            std::memcpy(member, &value, 4);
          }
        }
        break;
      case stored_characters:
        std::memcpy(member, S, f->count);
        S += f->count;
        break;
      case stored_name:
        // The bytes come from outside: keep the name terminated.
        std::memcpy(member, S, f->count);
        member[f->count - 1] = 0;
        S += f->count;
        break;
      case stored_reserved:
        S += f->count;
        break;
      case stored_cleared:
        std::memset(member, 0, size_t(f->element_size) * f->count);
        break;
      case stored_nested:
        for (size_t i = 0; i < f->count; ++i, member += f->element_size)
          S = unpack_fields(*f->nested, S, member);
        break;
    }
  }
  return S;
}

} // namespace

uint8* pack_stored_records(const stored_layout& layout, uint8* stream, const void* records, size_t record_size,
                           size_t count)
{
  vassert(record_size == layout.memory_size);
  const uint8* record = static_cast<const uint8*>(records);
  for (size_t i = 0; i < count; ++i, record += record_size)
    stream = pack_fields(layout, stream, record);
  return stream;
}

const uint8* unpack_stored_records(const stored_layout& layout, const uint8* stream, void* records,
                                   size_t record_size, size_t count)
{
  vassert(record_size == layout.memory_size);
  uint8* record = static_cast<uint8*>(records);
  for (size_t i = 0; i < count; ++i, record += record_size)
    stream = unpack_fields(layout, stream, record);
  return stream;
}
