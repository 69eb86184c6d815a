// Network state and the gathered players.
#ifndef CORVANE_NETWORK_H
#define CORVANE_NETWORK_H

#include "cstypes.h"

struct entry_point;

// The local player's index in the topology, and the number of players in it.
int16 net_get_local_player_index();
int16 NetGetNumberOfPlayers();
// Loads the entry's level of a network game: the host sends it (and the
// physics) and loads it, a joiner waits for it.  False when none came.
bool net_load_next_level(const entry_point* entry);

// The game type's reaction to a kill; whether it counts in the statistics.
bool net_game_player_killed(int16 victim_index, int16 aggressor_player_index);
// The tick up to which the world may advance in a network game.
int32 net_get_net_time();
// Starts the game protocol for the level; false when it cannot start.
bool net_start_protocol();
// Pumps the message channels during a game.
void net_process_messages_in_game();

// Receivers of chat lines.
class ChatCallbacks {
public:
  virtual ~ChatCallbacks() {}
};
// The receiver during a game, made on first use.
class InGameChatCallbacks : public ChatCallbacks {
public:
  static InGameChatCallbacks* instance();
};
// Installs the receiver of chat lines; null removes it.
void net_set_chat_callbacks(ChatCallbacks* callbacks);

// The game type's rules: its set-up at the start of a level, one tick of
// scoring, and whether the game is over.
void prepare_net_game_level();
void score_net_game_tick();
bool net_game_over();

// Declared ahead of its module.
// Whether the game lets crosshairs be drawn, and the view zoom.
bool net_allows_crosshair();
bool net_allows_zoom();
#include <cstdio>
class XML_ElementParser;
// The protocols' own settings inside the preferences' "network" element.
XML_ElementParser* star_configuration_parser();
XML_ElementParser* ring_configuration_parser();
void star_default_preferences();
void ring_default_preferences();
void star_write_preferences(FILE* file);
void ring_write_preferences(FILE* file);
#include <string>

struct player_start_data;
struct game_info {
  int32 time_limit;
  int16 net_game_type;
  int16 game_options;
  uint16 cheat_flags;
  int16 kill_limit;
  int16 initial_random_seed;
  int16 difficulty_level;
  int16 level_number;
  char level_name[66];
  bool allow_mic;
};
const game_info* net_get_game_data();
void net_get_player_start(int16 index, player_start_data* start);
bool net_start_game();
bool net_stop_protocol();
void net_leave_network();
bool net_await_game_data(uint32* checksum);
bool net_load_received_level();
void open_network_microphone();
void open_network_speaker();
void close_network_microphone();
void close_network_speaker();
void network_speaker_idle_proc();
void network_microphone_idle_proc();
void SendChatMessage(const std::string& line);
std::string net_chat_prompt();
bool host_network_game();
int join_network_game();
void show_postgame_carnage_report();

// Whether the running game lets the chase camera be used: always with one
// player, else by the game's chase-camera cheat flag.
bool net_allows_chase_cam();

// Declared ahead of its module.
// Whether the local microphone sends; nothing happens in this system.
void set_network_microphone_state(bool on);
// A block of the network speaker's audio: 8-bit unsigned 11025 Hz mono.
struct network_audio_block {
  const uint8* data;
  int32 length;
  uint32 flags;
};
// The block goes back to the speaker once it is played.
const uint32 NETWORK_AUDIO_BLOCK_RELEASE = 0x1;
// The speaker's next block; false when none waits.  Called on the audio thread.
bool dequeue_network_speaker_block(network_audio_block* block);
// Returns a played block's buffer to the speaker.
void release_network_speaker_buffer(const uint8* data);

#endif
