// Stand-ins for the saved forms of players, projectiles, effects and
// weapons, and for the players' steps after a restore.
#include "weapons.h"

#include "ActionQueues.h"
#include "films.h"
#include "input_task.h"
#include "solenari2.h"

#include "effects.h"
#include "player.h"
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
const uint8* unpack_player_data(const uint8* Stream, player_data* Objects, size_t Count)
{
  return zero_records(Stream, Objects, Count, SIZEOF_player_data);
}
const uint8* unpack_projectile_data(const uint8* Stream, projectile_data* Objects, size_t Count)
{
  return zero_records(Stream, Objects, Count, SIZEOF_projectile_data);
}
const uint8* unpack_effect_data(const uint8* Stream, effect_data* Objects, size_t Count)
{
  return zero_records(Stream, Objects, Count, SIZEOF_effect_data);
}
// Stands in for the players' weapon states: nothing is kept.
const uint8* unpack_player_weapon_data(const uint8* Stream, size_t Count)
{
  return Stream + Count * SIZEOF_player_weapon_data;
}

// Stands in for the team statistics: there are none yet.
void recompute_team_statistics() {}
// Stands in for the action queues' reset: the game's queues, the film
// queues and the world's queues are emptied, the input count synced.
void reset_all_action_queues()
{
  real_action_queues()->reset_all();
  reset_recording_queues();
  sync_input_tick_count();
  reset_world_queues();
}
