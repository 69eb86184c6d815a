// In-place reversal of byte order for arrays of 16- or 32-bit values.
#ifndef CORVANE_BYTE_SWAPPING_H
#define CORVANE_BYTE_SWAPPING_H

#include <cstddef>

#include "cstypes.h"

// Unit kinds. Callers pass either the negative kinds or the plain unit sizes.
enum : int16 {
  _4byte = -4,
  _2byte = -2
};

// Reverses the bytes of each of count units; any other unit kind leaves the
// buffer as it is.
void swap_bytes_in_place(void* buffer, int16 unit_kind, size_t count);

#endif
