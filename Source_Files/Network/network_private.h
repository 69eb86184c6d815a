// What the network's own modules share: the game protocol's interface, the
// registry of distribution types and the module state of the network layer.
#ifndef CORVANE_NETWORK_PRIVATE_H
#define CORVANE_NETWORK_PRIVATE_H

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "cstypes.h"
#include "network.h"
#include "network_capabilities.h"
#include "network_udp.h"


class CommunicationsChannel;
class MessageDispatcher;
class MessageHandler;
class MessageInflater;
class AcceptJoinMessage;
class CapabilitiesMessage;
class ChangeColorsMessage;
class JoinerInfoMessage;
class Message;
class NetworkChatMessage;

// The per-tick exchange of action flags: the ring protocol or the star
// protocol.  handle_packet runs on the UDP receive thread and the protocols'
// timer tasks on timer threads, all under the timer-task mutex; the other
// operations run on the main thread without it.
class NetworkGameProtocol {
public:
  // Keeps the state word (the protocol writes netStarting, netActive,
  // netStopping and netDown through it) and allocates what the protocol needs
  // until the network is left; false when that failed.
  virtual bool open(std::atomic<int16>* net_state) = 0;
  // Stops the protocol's timer tasks; they end after their current wait.
  virtual void close_timers() = 0;
  // Frees what open allocated.
  virtual void release() = 0;
  // Sends the bytes to the other players as data of the type; with
  // deliver_locally the type's local handler receives them too.
  virtual void distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally) = 0;
  // Begins exchanging action flags for a level; false when the game did not
  // start (the protocol has then reported it).
  virtual bool start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                          int16 server_player_index) = 0;
  // Ends the exchange at the end of a level, leaving netDown; false when the
  // stop did not complete cleanly.
  virtual bool stop_game(bool graceful, int32 tick) = 0;
  // The tick up to which the world may run.
  virtual int32 net_time() = 0;
  // One received datagram.
  virtual void handle_packet(DDPPacketBuffer* packet) = 0;
  virtual ~NetworkGameProtocol() {}
};

// A distribution type's handler: the bytes, their length and the sender's
// player index.
typedef void (*NetDistributionProc)(const uint8* bytes, int16 length, int16 player_index);
struct NetDistributionInfo {
  bool lossy;
  NetDistributionProc distribution_proc;
};
// The entry of a distribution type, or null.
const NetDistributionInfo* find_distribution_type(int16 type);
void net_register_distribution_handler(int16 type, NetDistributionProc handler, bool lossy);
void net_unregister_distribution_handler(int16 type);
void net_distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally);

// ---- The network layer's module state ----
// The one network state: the main thread and the protocol's threads write it.
extern std::atomic<int16> netState;
// The gathered players and the game's set-up; null outside the network.
extern TopologyRecord* topology;
// The local player's index in the topology (player_count when the topology
// no longer holds the local identifier) and the local identifier.
extern int16 localPlayerIndex;
extern int16 localPlayerIdentifier;
// The gatherer is player 0 of every topology and the server of the game.
const int16 SERVER_PLAYER_INDEX = 0;

// Makes the local player the only member: the player and game data are
// copied into entry 0 and the game set-up.
void build_topology(const void* game_data, int16 game_data_size, const void* player_data,
                    int16 player_data_size);
// Recomputes the local player index from the local identifier; called after
// every change of the topology.
void find_local_player_index();
// Whether the local player index names a player of the topology.
bool local_player_index_is_valid();

// The protocol-identification string of this program's gathering.
const char* net_protocol_identification();

// The port of the game's UDP socket and of the gathering connections: the
// game port unless a test chose another.
uint16 net_game_port();
void set_net_game_port(uint16 port);

// This machine's capabilities, rebuilt whenever the network is entered.
const Capabilities& net_local_capabilities();

// The inflater every message channel of the network shares; made the first
// time the network is entered, kept for the whole run.
MessageInflater* net_message_inflater();

// The chat identity of every connection by its stream id; the gatherer's own
// is under stream id 0.
typedef std::map<int16, std::unique_ptr<ClientChatInfo>> client_chat_info_map;
extern client_chat_info_map client_chat_info;

// ---- Joining ----
// Makes the joiner's message dispatcher with its handlers, the first time.
void net_make_joiner_dispatcher();
// No join under way, and the next connection attempt due now.
void net_reset_join_state();
// The channel to the gatherer (joiner only), or null; destroying it.
CommunicationsChannel* net_connection_to_gatherer();
void net_destroy_connection_to_gatherer();
// Whether the gathering resumes a saved game: set by the gatherer when it
// enters gathering, and by a joiner from the start topology's tag.
bool net_resuming_game();
void net_set_resuming_game(bool resuming);
// The joiner's branches of net_change_colors (only while waiting) and of
// SendChatMessage (a channel to the gatherer must exist): sent from
// stream id 0 to target -1.
void net_joiner_change_colors(int16 color, int16 team);
void net_joiner_send_chat(const char* text, int16 target_type);
// The receiver of chat lines, or null.
ChatCallbacks* net_chat_callbacks();

// ---- Level data ----
// The joiner's handlers of the physics, the map and the network script.
void register_level_data_handlers(MessageDispatcher* dispatcher);
// The gatherer sends the level (and with_physics the physics) to every live
// joiner and loads the same physics; true when that took too long.
bool send_level_data(const uint8* buffer, int32 length, bool with_physics);
// Whether the network script is sent (gatherer) or came with the level
// (joiner).
bool net_uses_netscript();

// ---- Gathering ----
// One joiner's connection at the gatherer, with its own handlers and state.
class Client {
public:
  enum {
    _connecting = 0,             // no joiner information yet
    _connected = 1,              // capabilities accepted; not yet offered
    _offered = 2,                // handed to the gather dialog
    _awaiting_capabilities = 3,  // joiner information accepted
    _ungatherable = 4,           // capabilities refused, or the admission declined
    _awaiting_accept_join = 6,   // admitted; waiting for the acceptance
    _awaiting_map = 7,           // in the topology; waiting for the level data
    _ingame = 8,                 // the first level's data went out; in the game
    _disconnect = 9              // dropped at the next poll
  };

  // Takes the channel; the client's dispatcher becomes its message handler.
  Client(CommunicationsChannel* channel, int16 stream_id);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The states in which the joiner is gathered or on its way there.
  bool is_pregame() const;

  std::unique_ptr<CommunicationsChannel> channel;
  int16 state = _connecting;
  int16 stream_id;
  Capabilities capabilities;
  unsigned char name[MAX_NET_PLAYER_NAME_LENGTH] = {}; // length byte, at most 31 characters
  // The identifier this gatherer sent in the admission; -1 before it.
  int16 admitted_identifier = -1;

private:
  void handle_joiner_info(JoinerInfoMessage* message, CommunicationsChannel* channel);
  void handle_unexpected(Message* message, CommunicationsChannel* channel);
  void handle_capabilities(CapabilitiesMessage* message, CommunicationsChannel* channel);
  void handle_accept_join(AcceptJoinMessage* message, CommunicationsChannel* channel);
  void handle_chat(NetworkChatMessage* message, CommunicationsChannel* channel);
  void handle_change_colors(ChangeColorsMessage* message, CommunicationsChannel* channel);
  // Whether the joiner can play this gatherer's game; with warn, a joiner
  // that cannot is told why.
  bool capabilities_indicate_player_is_gatherable(bool warn);

  std::unique_ptr<MessageDispatcher> dispatcher;
  std::unique_ptr<MessageHandler> joiner_info_handler, unexpected_handler, capabilities_handler,
      accept_join_handler, chat_handler, change_colors_handler;
};

// The gatherer's clients by stream id.
typedef std::map<int, std::unique_ptr<Client>> client_map_type;
extern client_map_type client_map;
// The client under the stream id, or null; nothing is created.
Client* client_for_stream(int stream_id);

// Destroys every client and the listening socket; net_leave_network calls it.
void net_release_gathering();

// ---- The game protocol in use ----
// The process's one ring protocol object.
NetworkGameProtocol* ring_game_protocol();
// Picks the protocol for the network preference (its value 1 asks for the
// star protocol) and makes it the one in use; whether it is the star one.
NetworkGameProtocol* choose_game_protocol(int16 preference, bool* star_chosen);
// The protocol chosen when the network was last entered; null before.
NetworkGameProtocol* net_game_protocol();
// The protocol whose open succeeded, until it is released (null otherwise):
// the only one the program calls and datagrams are handed to.
NetworkGameProtocol* net_open_game_protocol();
void set_open_game_protocol(NetworkGameProtocol* protocol);
// While set, the choice gives this protocol whatever the preference says
// (tests watch the calls the network makes); null restores the choice.
void replace_game_protocols(NetworkGameProtocol* protocol);
// What the UDP socket hands every datagram to; runs on the receive thread
// holding the timer-task mutex.
void net_udp_packet_handler(DDPPacketBuffer* packet);

#endif
