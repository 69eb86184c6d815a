// Stand-ins for the players' module: the player array and the least of its
// operations that the world records and the action queues call.
#include <cstring>

#include "csalerts.h"
#include "csstrings.h"
#include "map.h"
#include "player.h"

namespace {
player_data player_records[MAXIMUM_NUMBER_OF_PLAYERS];
}

player_data* players = nullptr;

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
