// In-place reversal of byte order for arrays of 16- or 32-bit values.
#ifndef CORVANE_BYTE_SWAPPING_H
#define CORVANE_BYTE_SWAPPING_H

#include <cstddef>

#include "cstypes.h"

// Unit kinds.
enum : int16 {
  _4byte = -4,
  _2byte = -2
};

// Reverses the bytes of each of count units; any other unit kind (the plain
// sizes 2 and 4 among them) leaves the buffer as it is.
void swap_bytes_in_place(void* buffer, int16 unit_kind, size_t count);

#endif
