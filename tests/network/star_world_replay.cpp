/*
 * Plays a set of flag rows through the process's one global world and records a hash after each
 * tick. A fresh level is built first, then each tick gives every player one word through the
 * queues before the players are updated and the world is hashed. Since the world is shared state,
 * replays have to run one after another.
 */
#include "star_world_replay.h"

#include <algorithm>

#include "ActionQueues.h"
#include "action_flags.h"
#include "game_wad.h"
#include "import_definitions.h"
#include "map.h"
#include "net_game_world.h"
#include "objects.h"
#include "player.h"
#include "world.h"
#include "world_fixtures.h"
#include "world_hash.h"

namespace {

const uint32 MOVEMENT_KEYS = _af_turn_left | _af_turn_right | _af_move_forward | _af_move_backward | _af_run_swim |
                             _af_sidestep_left | _af_sidestep_right | _af_look_up | _af_look_down;

// Multiply and shift steps spread the word's bits before the mask, so words differing only outside
// the movement keys can still move differently. Zero stays zero.
uint32 movement_of(uint32 word)
{
  if (word == NET_DEAD_ACTION_FLAG)
    return word;
  uint32 mixed = word * 0x9E3779B1u;
  mixed ^= mixed >> 15;
  mixed *= 0x85EBCA77u;
  mixed ^= mixed >> 13;
  return mixed & MOVEMENT_KEYS;
}

// Three rooms of 1024 in a row, the players' starts in the first.
void build_world(int16 player_count)
{
  restore_builtin_physics_definitions();
  allocate_world_records();
  reset_world_for_new_game();
  world_map_builder map;
  for (int16 room = 0; room < 3; ++room)
    map.add_rectangle(world_distance(1024 * room), 0, world_distance(1024 * (room + 1)), 1024);
  map.install();
  place_team_starts(0);
  // A fixed seed starts each replay on the same random sequence; otherwise equal flags could give
  // different hashes.
  random_seed_store(27);
  initialize_players();
  game_is_networked = true;
  for (int16 i = 0; i < player_count; ++i) {
    player_create(int16(i % NUMBER_OF_TEAM_COLORS), 0, i);
  }
}

} // namespace

std::vector<uint64> replayed_world_hashes(const std::vector<std::vector<uint32>>& flags)
{
  std::vector<uint64> hashes;
  if (flags.empty())
    return hashes;
  // The shortest row sets the length, so rows of 5 and 3 words give 3 hashes and no index runs
  // past a row.
  size_t ticks = flags[0].size();
  for (const std::vector<uint32>& row : flags)
    ticks = std::min(ticks, row.size());
  const int16 player_count = int16(flags.size());
  build_world(player_count);
  ActionQueues queues(unsigned(player_count), 4, true);
  for (size_t tick = 0; tick < ticks; ++tick) {
    dynamic_world->tick_count = int32(tick);
    for (int16 i = 0; i < player_count; ++i) {
      const action_flags word = movement_of(flags[size_t(i)][tick]);
      queues.enqueue(i, &word, 1);
    }
    update_players(&queues, false);
    hashes.push_back(world_state_hash());
  }
  initialize_players();
  game_is_networked = false;
  return hashes;
}
