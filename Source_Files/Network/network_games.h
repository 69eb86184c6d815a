// The network game types' rules.
#ifndef CORVANE_NETWORK_GAMES_H
#define CORVANE_NETWORK_GAMES_H

// Whether the game type plays with a ball.
bool game_type_uses_ball();

// Declared ahead of its module.
#include "cstypes.h"
// The network compass quadrants lit for the player's motion sensor.
enum {
  _network_compass_nw = 0x1,
  _network_compass_ne = 0x2,
  _network_compass_sw = 0x4,
  _network_compass_se = 0x8
};
uint16 compass_bits_for_player(int16 player_index);
// Every player with its ranking, best first.
struct player_ranking {
  int16 player_index;
  int32 ranking;
};
void sort_players_by_ranking(player_ranking* rankings);
// The ranking as the game type shows it, into a buffer of at least 32 bytes.
void format_ranking_text(char* buffer, int32 ranking);

#endif
