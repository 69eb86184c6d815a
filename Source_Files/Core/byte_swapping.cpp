/*
 * Reverses each unit by swapping its mirrored bytes in place, so a second call with the same
 * arguments restores the buffer.
 */
#include "byte_swapping.h"

#include <utility>

void swap_bytes_in_place(void* buffer, int16 unit_kind, size_t count) {
  uint8* bytes = static_cast<uint8*>(buffer);
  switch (unit_kind) {
  case _2byte:
    for (size_t i = 0; i < count; i++, bytes += 2)
      std::swap(bytes[0], bytes[1]);
    break;
  case _4byte:
    for (size_t i = 0; i < count; i++, bytes += 4) {
      std::swap(bytes[0], bytes[3]);
      std::swap(bytes[1], bytes[2]);
    }
    break;
  default:
    break;
  }
}
