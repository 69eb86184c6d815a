// Stand-ins for the network topology and the network game types.
#include "map.h"
#include "network.h"
#include "network_games.h"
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

// Stands in for the game types' rules: types 2, 4 and 6 play with a ball.
bool game_type_uses_ball()
{
  const int16 type = dynamic_world->game_information.game_type;
  return type == 2 || type == 4 || type == 6;
}
