// The network game types' rules: the per-tick score, rankings of players and
// teams with their texts, the motion-sensor compass, the end of the game and
// the set-up of each level.  Every function reads the running game's type
// from the world and stops the program on a type outside 0 to 7.
#ifndef CORVANE_NETWORK_GAMES_H
#define CORVANE_NETWORK_GAMES_H

#include <cstddef>

#include "cstypes.h"

// The game types.
enum {
  _game_of_every_man_for_himself = 0,
  _game_of_cooperative_play,
  _game_of_capture_the_flag,
  _game_of_king_of_the_hill,
  _game_of_kill_man_with_ball,
  _game_of_defense,
  _game_of_rugby,
  _game_of_tag,
  NUMBER_OF_GAME_TYPES
};

// Whether the game type plays with a ball.
bool game_type_uses_ball();
// Whether the game type counts a score of its own beside kills.
bool game_type_has_scores();
// Whether the player holds at least one ball of the colour (0 to 7).
bool player_has_ball(int16 player_index, int16 color);

// The network compass quadrants lit for the player's motion sensor.
enum {
  _network_compass_nw = 0x1,
  _network_compass_ne = 0x2,
  _network_compass_sw = 0x4,
  _network_compass_se = 0x8
};
uint16 compass_bits_for_player(int16 player_index);

// The ranking of a player or a team by the game type, with the kills and
// deaths the report shows beside it.
int32 player_ranking_value(int16 player_index, int16* kills, int16* deaths);
int32 team_ranking_value(int16 team, int16* kills, int16* deaths);
// Every player with its ranking, best first.
struct player_ranking {
  int16 player_index;
  int32 ranking;
};
void sort_players_by_ranking(player_ranking* rankings);

// Sizes of the buffers the texts below are written into.
const size_t RANKING_TEXT_SIZE = 32;
const size_t GAME_TEXT_SIZE = 256;
// The ranking as the game type shows it, into RANKING_TEXT_SIZE bytes.
void format_ranking_text(char* buffer, int32 ranking);
// A score of the carnage graph, into GAME_TEXT_SIZE bytes; nothing is
// written for the types without a score.
void format_graph_score_text(char* buffer, int32 value);
// The name of the game type's score, into GAME_TEXT_SIZE bytes, with "Team"
// before it when asked; false (nothing written) for the types without one.
bool get_score_legend_text(char* buffer, bool team_prefix);
// What a joiner accepted into a game of the type reads, into GAME_TEXT_SIZE
// bytes.
void game_type_join_message(char* buffer, int16 type);
// The entry-point flags of the maps that suit the type.
int32 entry_flags_for_game_type(int16 type);

// The rules the world calls each tick, on a kill and at a level's start
// (net_game_player_killed, score_net_game_tick, net_game_over,
// prepare_net_game_level) are declared in network.h.

#endif
