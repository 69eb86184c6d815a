// Stand-ins for the saved forms of projectiles and effects.
#include "effects.h"
#include "projectiles.h"

namespace {
template <typename T>
const uint8* zero_records(const uint8* Stream, T* Objects, size_t Count, size_t stored_size)
{
  for (size_t i = 0; i < Count; ++i)
    Objects[i] = T();
  return Stream + Count * stored_size;
}
} // namespace

// Stand in for the unpackers: the records come back zeroed.
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count)
{
  return zero_records(Stream, Objects, Count, SIZEOF_projectile_data);
}
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count)
{
  return zero_records(Stream, Objects, Count, SIZEOF_effect_data);
}

namespace {
uint8* zero_bytes(uint8* Stream, size_t Count, size_t stored_size)
{
  for (size_t i = 0; i < Count * stored_size; ++i)
    Stream[i] = 0;
  return Stream + Count * stored_size;
}
} // namespace

// Stand in for the packers until projectiles and effects are built:
// zeros, as the unpackers give back.
uint8* pack_projectile_data(uint8* Stream, const projectile_data*, size_t Count)
{
  return zero_bytes(Stream, Count, SIZEOF_projectile_data);
}
uint8* pack_effect_data(uint8* Stream, const effect_data*, size_t Count)
{
  return zero_bytes(Stream, Count, SIZEOF_effect_data);
}
