// Stand-ins for the players' module: the player array and the least of its
// operations that the world records and the action queues call.
#include <cstring>

#include "csalerts.h"
#include "csstrings.h"
#include "game_window.h"
#include "items.h"
#include "map.h"
#include "player.h"

namespace {
player_data player_records[MAXIMUM_NUMBER_OF_PLAYERS];
}

player_data* players = nullptr;
int16 local_player_index = NONE;
player_data* local_player = nullptr;
int16 current_player_index = NONE;
player_data* current_player = nullptr;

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

// Stands in for the players' inventory primitive: one unit taken.
bool remove_item_from_player(int16 player_index, int16 item_type)
{
  vassert(item_type >= 0 && item_type < NUMBER_OF_ITEMS);
  player_data* player = player_data_at(size_t(player_index));
  if (player->items[item_type] == NONE)
    return false;
  player->items[item_type] = int16(player->items[item_type] - 1);
  if (player->items[item_type] <= 0)
    player->items[item_type] = NONE;
  inventory_item_changed(player_index, item_type);
  return true;
}

namespace {
// The players' built-in powerup durations and energy levels.
const int16 INVISIBILITY_DURATION = 2100, INVINCIBILITY_DURATION = 1500, EXTRAVISION_DURATION = 5400,
            INFRAVISION_DURATION = 5400;
const int16 SINGLE_ENERGY = 150, DOUBLE_ENERGY = 300, TRIPLE_ENERGY = 450;
const int16 MAXIMUM_OXYGEN = 10800, OXYGEN_POWERUP = 5400, OXYGEN_POWERUP_LIMIT = 8999;
} // namespace

// Stands in for the players' powerup rules with their built-in settings.
bool player_can_take_powerup(int16 player_index, int16 item_type)
{
  const player_data* player = player_data_at(size_t(player_index));
  switch (item_type) {
  case _item_invincibility_powerup: return player->invincibility_duration == 0;
  case _item_invisibility_powerup: return player->invisibility_duration <= INVISIBILITY_DURATION;
  case _item_infravision_powerup: return player->infravision_duration == 0;
  case _item_extravision_powerup: return player->extravision_duration == 0;
  case _item_triple_energy_powerup: return player->suit_energy < TRIPLE_ENERGY;
  case _item_double_energy_powerup: return player->suit_energy < DOUBLE_ENERGY;
  case _item_energy_powerup: return player->suit_energy < SINGLE_ENERGY;
  case _item_oxygen_powerup: return player->suit_oxygen <= OXYGEN_POWERUP_LIMIT;
  default: return true;
  }
}

// Stands in for the players' powerup effects with their built-in settings.
void grant_powerup(int16 player_index, int16 item_type)
{
  player_data* player = player_data_at(size_t(player_index));
  switch (item_type) {
  case _item_invincibility_powerup: player->invincibility_duration += INVINCIBILITY_DURATION; break;
  case _item_invisibility_powerup: player->invisibility_duration += INVISIBILITY_DURATION; break;
  case _item_infravision_powerup: player->infravision_duration += INFRAVISION_DURATION; break;
  case _item_extravision_powerup: player->extravision_duration += EXTRAVISION_DURATION; break;
  case _item_triple_energy_powerup: player->suit_energy = TRIPLE_ENERGY; break;
  case _item_double_energy_powerup: player->suit_energy = DOUBLE_ENERGY; break;
  case _item_energy_powerup: player->suit_energy = SINGLE_ENERGY; break;
  case _item_oxygen_powerup:
    player->suit_oxygen = int16(player->suit_oxygen + OXYGEN_POWERUP > MAXIMUM_OXYGEN ? MAXIMUM_OXYGEN
                                                                                      : player->suit_oxygen + OXYGEN_POWERUP);
    break;
  default: break;
  }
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
