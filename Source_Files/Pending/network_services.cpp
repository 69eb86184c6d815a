// Stand-ins for the network: the game type's rules, the resumed saved game,
// network audio, the network dialogs and the star protocol's preferences.
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include <cstdio>
#include <cstdlib>
#include "network.h"
#include "network_games.h"
#include "network_private.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"

// Stands in for the network game's rules: every kill counts.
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

// Stand in for the game type's rules: no network game runs.
void prepare_net_game_level() { report_standin_call("prepare_net_game_level", {}); }
void score_net_game_tick() { report_standin_call("score_net_game_tick", {}); }
bool net_game_over() { return false; }

// Stand in for the network games: none is gathered or joined.
// Stands in for loading a received saved game as the restored level: none
// is loaded.
bool net_load_received_level(uint8* data, int32, uint32*)
{
  free(data);
  return false;
}
void open_network_microphone() {}
void open_network_speaker() {}
void close_network_microphone() {}
void close_network_speaker() {}
void network_speaker_idle_proc() {}
void network_microphone_idle_proc() {}

bool (*standin_speaker_block)(network_audio_block*) = nullptr;
void (*standin_speaker_buffer_released)(const uint8*) = nullptr;

// Stands in for the network speaker's queue: no audio arrives.
bool dequeue_network_speaker_block(network_audio_block* block)
{
  return standin_speaker_block && standin_speaker_block(block);
}
void release_network_speaker_buffer(const uint8* data)
{
  if (standin_speaker_buffer_released)
    standin_speaker_buffer_released(data);
}
bool host_network_game() { return standin_says("host_network_game"); }
int join_network_game() { return int(report_standin_call("join_network_game", {}, 0)); }
void show_postgame_carnage_report() { standin_says("show_postgame_carnage_report"); }

// Stand in for the star protocol's settings: its element is accepted and
// dropped, nothing is kept or written.
XML_ElementParser* star_configuration_parser()
{
  static XML_AcceptAnyParser parser("star_protocol");
  return &parser;
}
void star_default_preferences() {}
void star_write_preferences(FILE*) {}

// Stand in for the network game types' scoring: no compass lights; players
// in index order, each ranked 0; rankings as plain numbers.
uint16 compass_bits_for_player(int16) { return 0; }
void sort_players_by_ranking(player_ranking* rankings)
{
  for (int16 i = 0; i < dynamic_world->player_count && i < MAXIMUM_NUMBER_OF_PLAYERS; ++i)
    rankings[i] = {i, 0};
}
void format_ranking_text(char* buffer, int32 ranking) { snprintf(buffer, 32, "%ld", long(ranking)); }

// Stands in for the network microphone's state: an empty hook.
void set_network_microphone_state(bool) {}
