// Map files: the per-level directory entries of a map file's wad directory.
#include <cstring>

#include "Packing.h"
#include "csalerts.h"
#include "map_constructors.h"

const uint8* unpack_directory_data(const uint8* Stream, directory_data* Objects)
{
  const uint8* S = Stream;
  unpack_be_int16(S, Objects->unused_0);
  unpack_be_int16(S, Objects->unused_1);
  unpack_be_uint32(S, Objects->entry_point_flags);
  memcpy(Objects->level_name, S, sizeof(Objects->level_name));
  S += sizeof(Objects->level_name);
  vassert_msg((S - Stream) == static_cast<ptrdiff_t>(SIZEOF_directory_data),
              "Assertion failed: (S - Stream) == SIZEOF_directory_data");
  return S;
}
