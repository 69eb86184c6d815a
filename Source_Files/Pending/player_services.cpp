// Stand-ins for the players' module: the player array and the least of its
// operations that the world records and the action queues call.
#include <cstring>

#include "csalerts.h"
#include "csstrings.h"
#include "items.h"
#include "map.h"
#include "player.h"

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
