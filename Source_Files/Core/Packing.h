// Packing of 16- and 32-bit values into byte buffers and back.
//
// Each routine moves exactly the value's width through a byte pointer held by
// the caller and advances that pointer past it; it returns the pointer so that
// calls can be chained.  Nothing is checked: the caller sizes the buffer and
// asserts afterwards that its record moved the pointer by the record's size.
// No alignment is needed.  Every stored and sent format is big-endian; the
// little-endian forms exist beside them for completeness.
#ifndef CORVANE_PACKING_H
#define CORVANE_PACKING_H

#include "cstypes.h"

namespace packing_detail {

inline uint16 load_be16(const uint8* p) { return uint16((uint16(p[0]) << 8) | uint16(p[1])); }
inline uint16 load_le16(const uint8* p) { return uint16(uint16(p[0]) | (uint16(p[1]) << 8)); }
inline uint32 load_be32(const uint8* p) {
  return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}
inline uint32 load_le32(const uint8* p) {
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}
inline void store_be16(uint8* p, uint16 v) {
  p[0] = uint8(v >> 8);
  p[1] = uint8(v);
}
inline void store_le16(uint8* p, uint16 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
}
inline void store_be32(uint8* p, uint32 v) {
  p[0] = uint8(v >> 24);
  p[1] = uint8(v >> 16);
  p[2] = uint8(v >> 8);
  p[3] = uint8(v);
}
inline void store_le32(uint8* p, uint32 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
  p[2] = uint8(v >> 16);
  p[3] = uint8(v >> 24);
}

} // namespace packing_detail

// Unpacking reads through a pointer to constant bytes; the overloads taking a
// plain byte pointer serve callers that walk a buffer they also write.
#define CORVANE_UNPACK_ROUTINE(name, type, width, load)             \
  inline const uint8*& name(const uint8*& bytes, type& value) {     \
    value = type(packing_detail::load(bytes));                      \
    bytes += width;                                                 \
    return bytes;                                                   \
  }                                                                 \
  inline uint8*& name(uint8*& bytes, type& value) {                 \
    value = type(packing_detail::load(bytes));                      \
    bytes += width;                                                 \
    return bytes;                                                   \
  }

#define CORVANE_PACK_ROUTINE(name, type, width, store, raw) \
  inline uint8*& name(uint8*& bytes, type value) {          \
    packing_detail::store(bytes, raw(value));               \
    bytes += width;                                         \
    return bytes;                                           \
  }

CORVANE_UNPACK_ROUTINE(unpack_be_uint16, uint16, 2, load_be16)
CORVANE_UNPACK_ROUTINE(unpack_be_int16, int16, 2, load_be16)
CORVANE_UNPACK_ROUTINE(unpack_be_uint32, uint32, 4, load_be32)
CORVANE_UNPACK_ROUTINE(unpack_be_int32, int32, 4, load_be32)
CORVANE_UNPACK_ROUTINE(unpack_le_uint16, uint16, 2, load_le16)
CORVANE_UNPACK_ROUTINE(unpack_le_int16, int16, 2, load_le16)
CORVANE_UNPACK_ROUTINE(unpack_le_uint32, uint32, 4, load_le32)
CORVANE_UNPACK_ROUTINE(unpack_le_int32, int32, 4, load_le32)

CORVANE_PACK_ROUTINE(pack_be_uint16, uint16, 2, store_be16, uint16)
CORVANE_PACK_ROUTINE(pack_be_int16, int16, 2, store_be16, uint16)
CORVANE_PACK_ROUTINE(pack_be_uint32, uint32, 4, store_be32, uint32)
CORVANE_PACK_ROUTINE(pack_be_int32, int32, 4, store_be32, uint32)
CORVANE_PACK_ROUTINE(pack_le_uint16, uint16, 2, store_le16, uint16)
CORVANE_PACK_ROUTINE(pack_le_int16, int16, 2, store_le16, uint16)
CORVANE_PACK_ROUTINE(pack_le_uint32, uint32, 4, store_le32, uint32)
CORVANE_PACK_ROUTINE(pack_le_int32, int32, 4, store_le32, uint32)

#undef CORVANE_UNPACK_ROUTINE
#undef CORVANE_PACK_ROUTINE

#endif
