// Stand-ins for the players' module: the player array and the least of its
// operations that the world records and the action queues call.
#include <cstring>

#include "ActionQueues.h"
#include "csalerts.h"
#include "csstrings.h"
#include "items.h"
#include "map.h"
#include "physics.h"
#include "player.h"
#include "standin_hooks.h"

namespace {
player_data player_records[MAXIMUM_NUMBER_OF_PLAYERS];
}

player_data* players = nullptr;
int16 local_player_index = NONE;
player_data* local_player = nullptr;

// Stands in for the players' start-up allocation.
void allocate_player_memory()
{
  players = player_records;
}

// Stands in for the players' reset: no players, every record cleared.
void initialize_players()
{
  allocate_player_memory();
  if (dynamic_world)
    dynamic_world->player_count = 0;
  memset(player_records, 0, sizeof(player_records));
}

// Stands in for the players' bounded accessor.
player_data* player_data_at(size_t player_index)
{
  int count = dynamic_world ? dynamic_world->player_count : 0;
  vassert_msg(players && player_index < size_t(count > 0 ? count : 0),
              format_into_buffer(shared_text_buffer, "asked for player #%lu/#%d", (unsigned long)player_index, count));
  return players + player_index;
}

// Stands in for a player giving up one item of a kind: true when it had one.
bool try_and_subtract_player_item(int16 player_index, int16 item_type)
{
  player_data* player = player_data_at(size_t(player_index));
  if (uint16(item_type) >= NUMBER_OF_ITEMS || player->items[item_type] <= 0)
    return false;
  player->items[item_type] = int16(player->items[item_type] - 1);
  return true;
}

// Stands in for the players' search for the owner of a body.
int16 player_of_monster(int16 monster_index)
{
  const int16 count = dynamic_world ? dynamic_world->player_count : 0;
  int16 player_index = 0;
  while (player_index < count && players[player_index].monster_index != monster_index)
    ++player_index;
  vassert(player_index != dynamic_world->player_count);
  return player_index;
}

int16 current_player_index = NONE;
player_data* current_player = nullptr;
void (*standin_player_flags_used)(int16, uint32, bool) = nullptr;

// Stands in for the game's queues the players' module builds at start.
ActionQueues* real_action_queues()
{
  static ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 1024, false);
  return &queues;
}

// Stands in for the players' update: each player takes its flag and a
// player with a body moves by it.
void update_players(ActionQueues* queues, bool predictive)
{
  standin_step("update_players", predictive);
  const int16 count = dynamic_world ? dynamic_world->player_count : 0;
  for (int16 player_index = 0; player_index < count; ++player_index) {
    const uint32 flags = queues->dequeue(player_index);
    if (standin_player_flags_used)
      standin_player_flags_used(player_index, flags, predictive);
    if (players[player_index].monster_index != NONE)
      update_player_physics(player_index, flags, predictive);
  }
}

// Stands in for the players' collections.
void mark_player_collections(bool load) { standin_step("mark_player_collections", load); }
