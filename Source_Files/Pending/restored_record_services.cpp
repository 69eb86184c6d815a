// Stand-ins for the saved form of the players' weapon states.
#include "weapons.h"

// Stands in for the players' weapon states: nothing is kept.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count)
{
  return Stream + Count * SIZEOF_player_weapon_data;
}

// Stands in for packing them until the weapons are built: zeros, as the
// unpacker gives back.
uint8* pack_player_weapon_data(uint8* Stream, size_t Count)
{
  for (size_t i = 0; i < Count * SIZEOF_player_weapon_data; ++i)
    Stream[i] = 0;
  return Stream + Count * SIZEOF_player_weapon_data;
}
