// Stand-in for the network topology and the level transfer.
#include "network.h"

#include "game_wad.h"
#include "standin_hooks.h"

int16 standin_local_player_index = 0;

// Stands in for the topology's local player: player 0 unless a test says.
int16 net_get_local_player_index() { return standin_local_player_index; }

// Stands in for the topology's player count until the network is built: one
// unless a test says.
int16 NetGetNumberOfPlayers() { return int16(report_standin_call("NetGetNumberOfPlayers", {}, 1)); }

// Stands in for the level transfer until the network is built: the level is
// loaded as the host loads it, through the flat form of the current map
// file's level.
bool net_load_next_level(const entry_point* entry)
{
  report_standin_call("net_load_next_level", {entry->level_number});
  uint8* data = flat_map_data_for_level(entry);
  return data && flat_map_to_level(data, flat_map_data_length(data));
}

// Stands in for the network game's rules: every kill counts unless a test
// says.
bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index)
{
  return report_standin_call("net_game_player_killed", {victim_index, aggressor_player_index}, true) != 0;
}
