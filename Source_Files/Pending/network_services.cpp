// Stand-ins for the network: the topology, the game protocol's clock and
// start, the message pump, the chat receiver, the game type's rules, the
// level transfer, gathering and joining, the star protocol's preferences
// and the registry of distribution types.
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include <cstdio>
#include "network.h"
#include "network_games.h"
#include "network_private.h"
#include "standin_hooks.h"
#include "accept_any_parser.h"

// Stands in for the topology's local player: player 0.
int16 net_get_local_player_index() { return 0; }

// Stands in for the topology's player count until the network is built: one.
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

// Stands in for the game protocol's net time.
int32 net_get_net_time() { return 0; }

// Stands in for starting the game protocol.
bool net_start_protocol()
{
  report_standin_call("net_start_protocol", {});
  return true;
}

// Stands in for the in-game message pump: no channel is open.
void net_process_messages_in_game() { report_standin_call("net_process_messages_in_game", {}); }

// Stands in for the in-game chat receiver: it receives nothing.
InGameChatCallbacks* InGameChatCallbacks::instance()
{
  static InGameChatCallbacks receiver;
  return &receiver;
}
void net_set_chat_callbacks(ChatCallbacks* callbacks) { report_standin_call("net_set_chat_callbacks", {callbacks ? 1 : 0}); }

// Stand in for the game type's rules: no network game runs.
void prepare_net_game_level() { report_standin_call("prepare_net_game_level", {}); }
void score_net_game_tick() { report_standin_call("score_net_game_tick", {}); }
bool net_game_over() { return false; }

// Stand in for the network game's permissions: a single-player game allows all.
bool net_allows_crosshair() { return true; }
bool net_allows_zoom() { return true; }

// Stand in for the network games: none is gathered or joined.
const game_info* net_get_game_data() { return nullptr; }
void net_get_player_start(int16, player_start_data*) {}
bool net_start_game() { return false; }
bool net_stop_protocol() { return standin_says("net_stop_protocol", {}, 1); }
void net_leave_network() { standin_says("net_leave_network"); }
bool net_await_game_data(uint32*) { return false; }
bool net_load_received_level() { return false; }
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
void SendChatMessage(const std::string&) {}
std::string net_chat_prompt() { return ":"; }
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

// Stands in for the registry of distribution types: none is registered.
const NetDistributionInfo* find_distribution_type(int16) { return nullptr; }

// Stands in for the network game's permission: one player, or the game's
// chase-camera flag.
bool net_allows_chase_cam()
{
  return !dynamic_world || dynamic_world->player_count <= 1 ||
         (dynamic_world->game_information.cheat_flags & _allow_behindview) != 0;
}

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
