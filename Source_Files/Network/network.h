// Network state and the gathered players.
#ifndef CORVANE_NETWORK_H
#define CORVANE_NETWORK_H

#include <SDL/SDL_net.h>
#include <cstdio>
#include <string>

#include "cstypes.h"

struct entry_point;

// The local player's index in the topology, and the number of players in it.
int16 net_get_local_player_index();
int16 NetGetNumberOfPlayers();
// Loads the level of a network game: the gatherer reads it from its map
// file, sends it (and the physics) and loads it; a joiner waits for it.
// False when it did not come or was refused.
bool net_load_next_level(int16 level_number);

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
  // The sender's name and the line, both zero-terminated.
  virtual void chat_line_received(const char* name, const char* text) = 0;
};
// The receiver during a game, made on first use and never destroyed: it
// shows each line among the screen's messages.
class InGameChatCallbacks : public ChatCallbacks {
public:
  static InGameChatCallbacks* instance();
  void chat_line_received(const char* name, const char* text) override;
};
// Installs the receiver of chat lines; null removes it.
void net_set_chat_callbacks(ChatCallbacks* callbacks);

// The game type's rules: its set-up at the start of a level, one tick of
// scoring, and whether the game is over.
void prepare_net_game_level();
void score_net_game_tick();
bool net_game_over();

// Declared ahead of its module.
class XML_ElementParser;
// The protocols' own settings inside the preferences' "network" element.
XML_ElementParser* star_configuration_parser();
XML_ElementParser* ring_configuration_parser();
void star_default_preferences();
void ring_default_preferences();
void star_write_preferences(FILE* file);
void ring_write_preferences(FILE* file);

struct player_start_data;

// ---- The network state ----
// Values of netState (and of the join status, which shares them).
enum {
  netUninitialized = 0,
  netGathering = 1,
  netConnecting = 2,
  netJoining = 3,
  netWaiting = 4,
  netStarting = 5,
  netActive = 6,
  netStopping = 7,
  netDown = 8,
  netCancelled = 9,
  netPlayerAdded = 10,
  netPlayerDropped = 11,
  netPlayerChanged = 12,
  netJoinErrorOccurred = 13,
  netStartingResumeGame = 15,
  netAwaitingHello = 16
};

const int16 MAXIMUM_NUMBER_OF_NETWORK_PLAYERS = 8;
// Bounds of the player and game data handed to build_topology.
const int16 MAXIMUM_PLAYER_DATA_SIZE = 128;
const int16 MAXIMUM_GAME_DATA_SIZE = 256;
// The port of the game's UDP socket and of the gathering TCP connection.
const uint16 DEFAULT_GAME_PORT = 4226;
const int MAX_NET_PLAYER_NAME_LENGTH = 32;
const int16 MAX_LEVEL_NAME_LENGTH = 64;

// A player's set-up.  The name is a length byte and at most 32 characters.
struct player_info {
  unsigned char name[MAX_NET_PLAYER_NAME_LENGTH + 1];
  int16 desired_color; // 0 to 7
  int16 team;          // 0 to 7
  int16 color;         // as reassigned by the gatherer
  uint8 reserved[10];
};

// The network game's set-up.
struct game_info {
  uint16 initial_random_seed;
  int16 net_game_type; // 0 to 7
  int32 time_limit;    // ticks; 0x7FFFFFFF is none
  int16 kill_limit;
  int16 game_options;
  int16 difficulty_level;
  uint8 server_is_playing;
  uint8 allow_mic;
  int16 cheat_flags; // bit 0 crosshair, 1 zoom, 2 chase camera
  int16 level_number;
  char level_name[MAX_LEVEL_NAME_LENGTH + 2]; // NUL-terminated
  int16 trailing_settings[2]; // written 1 and 0; only handed to net_game_setting_stub
};

// One gathered player.
struct TopologyPlayerRecord {
  IPaddress tcp_address; // of its gathering connection, as the gatherer saw it
  IPaddress udp_address; // where its game datagrams go
  int16 identifier;      // 0 for the gatherer
  int16 stream_id;       // key of the gatherer's client; 0 for the gatherer
  uint8 net_dead;        // the game protocol declared it gone
  player_info player_data;
};

// Why the gatherer last distributed the topology.
enum {
  TOPOLOGY_TAG_PLAYER_ADDED = 3,
  TOPOLOGY_TAG_CANCELLED = 4,
  TOPOLOGY_TAG_START_GAME = 5,
  TOPOLOGY_TAG_PLAYER_DROPPED = 6,
  TOPOLOGY_TAG_PLAYER_CHANGED = 7,
  TOPOLOGY_TAG_RESUME_GAME = 10
};

// The gathered players and the game's set-up.
struct TopologyRecord {
  int16 tag;
  int16 player_count; // 1 to 8
  int16 next_identifier;
  game_info game_data;
  TopologyPlayerRecord players[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
};

// A joiner as the gather dialog sees it.  The name is a length byte and at
// most 31 characters.
struct prospective_joiner_info {
  int16 stream_id;
  unsigned char name[MAX_NET_PLAYER_NAME_LENGTH];
  int16 color;
  int16 team;
  bool gathering;
};

// The chat identity of one connection.
struct ClientChatInfo {
  std::string name;
  int16 color;
  int16 team;
};

// Enters the network: the game protocol, the game's UDP socket, the empty
// topology; false after a failure that was already reported.
bool net_enter_network();
// Leaves the network; also runs at program exit.
void net_leave_network();
// Whether the network is entered: from a successful net_enter_network to
// net_leave_network.
bool net_is_entered();
// The accessors of the topology; a wrong state or index is a fatal check.
int16 net_get_player_identifier(int16 player_index);
const player_info* net_get_player_data(int16 player_index);
const game_info* net_get_game_data();
// Whether the running game lets crosshairs be drawn, the view zoom and the
// chase camera be used: always with one player, else by the game's cheat
// flags.
bool net_allows_crosshair();
bool net_allows_zoom();
bool net_allows_chase_cam();

// ---- Joining ----
// Readies a join of the gatherer at the host (resolved on the game port), or
// of the one service location found when the host is null; false after an
// alert when the host does not resolve.
bool net_connect_to_gatherer(const void* player_data, int16 player_data_size, const char* host);
// The gatherer service location found (its host on the game port), or none.
void net_retarget_join(const IPaddress* address);
// One step of the join; the join status (netJoining ... netAwaitingHello,
// 2 while still connecting, -1 in a state without a join).
int16 net_poll_join_state();
void net_cancel_join();
// Does nothing with the game's two trailing settings.
void net_game_setting_stub(int16 first, int16 second);

// ---- Level data ----
// The network script the gatherer sends with every level (the buffer is
// taken over; the previous one is freed), and whether it is sent.
void net_set_netscript(uint8* buffer, int32 length);
void net_set_use_netscript(bool use);


// ---- Gathering ----
// What the gather dialog hears of the gathering.  Each record carries only
// the client's stream id.
class GatherCallbacks {
public:
  virtual ~GatherCallbacks() {}
  // A joiner's acceptance added it to the topology.
  virtual void onJoinerAccepted(prospective_joiner_info* player) = 0;
  // An offered joiner disconnected.
  virtual void onJoinerDropped(prospective_joiner_info* player) = 0;
  // A gathered joiner disconnected and left the topology.
  virtual void onGatheredPlayerDropped(prospective_joiner_info* player) = 0;
  // A gathered joiner changed its colour or team.
  virtual void onGatheredPlayerChanged(prospective_joiner_info*) {}
};
// Not owned; null: nobody listens.
void net_set_gather_callbacks(GatherCallbacks* callbacks);

// Starts gathering on the game port with the local player as the only
// member; always true.
bool net_enter_gathering(const void* game_data, int16 game_data_size, const void* player_data,
                         int16 player_data_size, bool resuming);
// A joiner ready for the gather dialog; false when none is.
bool net_poll_new_joiner(prospective_joiner_info* joiner);
// The colour function: called as (player index, player count) after the
// topology changed.
typedef void (*net_color_function)(int16 player_index, int16 player_count);
// Admits the joiner: it is sent its identifier and answers with its record.
bool net_admit_joiner(const prospective_joiner_info* joiner, net_color_function colors);
// Forgets the joiner's connection; nothing is sent.
void net_drop_joiner(int16 stream_id);
void net_stop_accepting_joiners();
// The local player's colour and team.
void net_change_colors(int16 color, int16 team);
// Starts (or resumes) the gathered game; true.
bool net_start_game();
// Tells every joiner that the game is cancelled.
void net_abort_gathering();

bool net_stop_protocol();
// A joiner waits for the gatherer's level data: the level (or the saved
// game) as an owned buffer from malloc with its length, or null after an
// alert when it did not arrive; with load_physics the received physics are
// loaded first.
uint8* net_await_game_data(bool load_physics, int32* length);
void open_network_microphone();
void open_network_speaker();
void close_network_microphone();
void close_network_speaker();
void network_speaker_idle_proc();
void network_microphone_idle_proc();
void SendChatMessage(const std::string& line);
std::string net_chat_prompt();
// The main menu's network entries (in the network dialogs): hosting, true
// when a game was gathered and is to start; joining, the join result (0
// nothing joined, 1 joined but not started, 2 a new game starts, 3 a saved
// game is resumed).
bool host_network_game(bool resuming);
int join_network_game();
void show_postgame_carnage_report();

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
