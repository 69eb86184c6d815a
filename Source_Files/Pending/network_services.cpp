// Stand-in for the network topology.
#include "network.h"
#include "standin_hooks.h"

int16 standin_local_player_index = 0;

// Stands in for the topology's local player: player 0 unless a test says.
int16 net_get_local_player_index() { return standin_local_player_index; }

// Stands in for the network game's rules: every kill counts unless a test
// says.
bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index)
{
  return report_standin_call("net_game_player_killed", {victim_index, aggressor_player_index}, true) != 0;
}
