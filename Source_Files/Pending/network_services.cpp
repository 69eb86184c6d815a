// Stand-ins for the network: the topology, the game protocol's clock and
// start, the message pump, the chat receiver, the level transfer, gathering
// and joining, and the protocols' preferences.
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

// Stands in for the topology's local player: player 0.
int16 net_get_local_player_index() { return 0; }

// Stands in for the topology's player count until the network is built: one.
int16 NetGetNumberOfPlayers() { return int16(report_standin_call("NetGetNumberOfPlayers", {}, 1)); }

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
void InGameChatCallbacks::chat_line_received(const char*, const char*) {}
// Stands in for gathering's chat receiver: it is kept for the joiner.
static ChatCallbacks* standin_chat_callbacks = nullptr;
void net_set_chat_callbacks(ChatCallbacks* callbacks)
{
  report_standin_call("net_set_chat_callbacks", {callbacks ? 1 : 0});
  standin_chat_callbacks = callbacks;
}
ChatCallbacks* net_chat_callbacks() { return standin_chat_callbacks; }

// Stands in for gathering's clients: none, unless a test hands out channels.
CommunicationsChannel* (*standin_client_channel)(int16 stream_id) = nullptr;
CommunicationsChannel* net_client_channel(int16 stream_id)
{
  return standin_client_channel ? standin_client_channel(stream_id) : nullptr;
}
void net_client_set_ingame(int16 stream_id) { report_standin_call("net_client_set_ingame", {stream_id}); }

// Stand in for the network games: none is gathered or joined.
bool net_start_game() { return false; }
// Stands in for loading a received saved game as the restored level: none
// is loaded.
bool net_load_received_level(uint8* data, int32, uint32*)
{
  free(data);
  return false;
}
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
