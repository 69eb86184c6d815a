// Stand-ins for the network: the topology, the game protocol's clock and
// start, the message pump, the chat receiver, the level transfer, gathering
// and joining, and the protocols' preferences.
#include "game_wad.h"
#include "map.h"
#include "player.h"
#include <cstdio>
#include "network.h"
#include "network_games.h"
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
void SendChatMessage(const std::string&) {}
std::string net_chat_prompt() { return ":"; }
bool host_network_game() { return standin_says("host_network_game"); }
int join_network_game() { return int(report_standin_call("join_network_game", {}, 0)); }
void show_postgame_carnage_report() { standin_says("show_postgame_carnage_report"); }

// Stand in for the protocols' settings: their elements are accepted and
// dropped, nothing is kept or written.
XML_ElementParser* star_configuration_parser()
{
  static XML_AcceptAnyParser parser("star_protocol");
  return &parser;
}
XML_ElementParser* ring_configuration_parser()
{
  static XML_AcceptAnyParser parser("ring_protocol");
  return &parser;
}
void star_default_preferences() {}
void ring_default_preferences() {}
void star_write_preferences(FILE*) {}
void ring_write_preferences(FILE*) {}

// Stands in for the network game's permission: one player, or the game's
// chase-camera flag.
bool net_allows_chase_cam()
{
  return !dynamic_world || dynamic_world->player_count <= 1 ||
         (dynamic_world->game_information.cheat_flags & _allow_behindview) != 0;
}
