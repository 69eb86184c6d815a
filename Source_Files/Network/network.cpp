// The network state, the topology of the gathered players and its accessors,
// entering and leaving the network, and what a network game permits.
#include "network.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "Logging.h"
#include "Message.h"
#include "csalerts.h"
#include "map.h"
#include "mytm.h"
#include "network_capabilities.h"
#include "network_messages.h"
#include "network_private.h"
#include "network_udp.h"
#include "preference_records.h"

// Handed by address to the protocol's open, so the state can also change outside these functions.
// netUninitialized doubles as the mark that no socket is open, and net_leave_network relies on it
// to decide what there is to undo.
std::atomic<int16> netState{netUninitialized};
// Owned here: allocated by net_enter_network, deleted on leaving and null in between.
TopologyRecord* topology = nullptr;
// A position in topology->players, recomputed from localPlayerIdentifier by
// find_local_player_index. It may equal player_count when the identifier was not found.
int16 localPlayerIndex = 0;
int16 localPlayerIdentifier = 0;
client_chat_info_map client_chat_info;

namespace {

// The protocol-identification string of this program's gathering.
const char* const kProtocolIdentification = "Corvane Veilpass V1";

// Kept in host byte order. It must not change while the network is entered, because
// net_leave_network names the socket to close by this value.
uint16 game_port = DEFAULT_GAME_PORT;
bool exit_hook_registered = false;
Capabilities local_capabilities;
// Made on the first entry and kept across later ones, so it is null until then.
MessageInflater* message_inflater = nullptr;

void leave_network_at_exit() { net_leave_network(); }

void assert_game_is_gathered()
{
  const int16 state = netState.load();
  vassert_msg(state != netUninitialized && state != netDown && state != netJoining,
              "Assertion failed: netState!=netUninitialized&&netState!=netDown&&netState!=netJoining");
}

// Unlike assert_game_is_gathered this lets netDown pass, so the player count and player data can
// still be read after a game has stopped.
void assert_players_are_known()
{
  const int16 state = netState.load();
  vassert_msg(state != netUninitialized && state != netJoining,
              "Assertion failed: netState!=netUninitialized &&netState!=netJoining");
}

// Dereferences topology, so callers check the state first.
void assert_player_index(int16 player_index)
{
  vassert_msg(player_index >= 0 && player_index < topology->player_count,
              "Assertion failed: player_index>=0&&player_index<topology->player_count");
}

// Whether the running game lets the cheat flag's use: always with one player.
bool running_game_allows(uint16 flag)
{
  // No world yet counts as a single player, so nothing is restricted then.
  if (!dynamic_world || dynamic_world->player_count <= 1)
    return true;
  return (uint16(dynamic_world->game_information.cheat_flags) & flag) != 0;
}

} // namespace

const char* net_protocol_identification() { return kProtocolIdentification; }

uint16 net_game_port() { return game_port; }
void set_net_game_port(uint16 port) { game_port = port; }

const Capabilities& net_local_capabilities() { return local_capabilities; }

MessageInflater* net_message_inflater() { return message_inflater; }

bool net_enter_network()
{
  vassert_msg(netState.load() == netUninitialized, "Assertion failed: netState==netUninitialized");
  bool star_chosen = false;
  NetworkGameProtocol* protocol = choose_game_protocol(network_prefs->game_protocol, &star_chosen);
  // Registered once the protocol object exists, so that leaving at exit
  // comes before the protocol objects are destroyed.
  if (!exit_hook_registered) {
    std::atexit(leave_network_at_exit);
    exit_hook_registered = true;
  }

  // Zeroing leaves player_count at 0, so assert_player_index refuses every index until
  // build_topology adds the gatherer.
  topology = new TopologyRecord;
  vassert_msg(topology, "Assertion failed: topology");
  std::memset(topology, 0, sizeof(*topology));

  // The socket calls take the port in network order: on a little-endian machine 4226 (0x1082)
  // becomes 0x8210, which is -32240 as an int16.
  const int16 port = int16(htons(game_port));
  int16 error = NetDDPBindSocket(&port, net_udp_packet_handler);
  if (error) {
    logError("unable to open socket");
    // netState stays netUninitialized on this path, which tells the error branch below that it
    // must free the topology itself.
    error = -1;
  } else if (!protocol->open(&netState)) {
    // The socket is open, so net_leave_network closes it; the protocol
    // without its state is never called again.
    logError("unable to open the game protocol");
    error = -1;
    netState.store(netDown);
  } else {
    set_open_game_protocol(protocol);
    netState.store(netDown);
  }

  if (!message_inflater) {
    message_inflater = new MessageInflater;
    teach_gathering_message_prototypes(message_inflater);
  }
  net_make_joiner_dispatcher();
  net_reset_join_state();

  // Rebuilt on every entry, since the protocol preference may have changed and the entry of the
  // one chosen before must not linger.
  local_capabilities.clear();
  local_capabilities[Capabilities::kGameworld] = 1;
  local_capabilities[Capabilities::kSpeex] = 1;
  local_capabilities[star_chosen ? Capabilities::kStar : Capabilities::kRing] = 1;
  local_capabilities[Capabilities::kGatherable] = 1;

  if (error) {
    // Leaving frees the topology only when the socket opened.
    if (netState.load() == netUninitialized) {
      delete topology;
      topology = nullptr;
    }
    show_string_set_alert(infoError, 132, 8, error);
    net_leave_network();
    return false;
  }
  return true;
}

// Also the clean-up of a failed entry. Timers are closed first, and the socket before the topology
// is freed, because net_udp_packet_handler stays bound to it until then. The connection, gathering
// and chat clean-up at the end runs even when the network was never entered.
void net_leave_network()
{
  NetworkGameProtocol* protocol = net_open_game_protocol();
  if (protocol)
    protocol->close_timers();
  purge_finished_timer_tasks(true);

  if (netState.load() != netUninitialized) {
    NetDDPCloseSocket(int16(htons(game_port)));
    delete topology;
    topology = nullptr;
    if (protocol)
      protocol->release();
    set_open_game_protocol(nullptr);
    netState.store(netUninitialized);
  }

  net_destroy_connection_to_gatherer();
  net_release_gathering();
  client_chat_info.clear();
}

bool net_is_entered() { return netState.load() != netUninitialized; }

// Makes the local player the gatherer: index 0, identifier 0, with 1 as the next identifier to
// give out. Data shorter than its record overwrites only the leading bytes, and a size of 0 leaves
// the record untouched.
void build_topology(const void* game_data, int16 game_data_size, const void* player_data, int16 player_data_size)
{
  vassert_msg(player_data_size >= 0 && player_data_size < MAXIMUM_PLAYER_DATA_SIZE,
              "Assertion failed: player_data_size>=0&&player_data_size<MAXIMUM_PLAYER_DATA_SIZE");
  vassert_msg(game_data_size >= 0 && game_data_size < MAXIMUM_GAME_DATA_SIZE,
              "Assertion failed: game_data_size>=0&&game_data_size<MAXIMUM_GAME_DATA_SIZE");
  // The records are copied whole; more bytes than a record holds would run
  // past it.
  vassert(size_t(player_data_size) <= sizeof(player_info));
  vassert(size_t(game_data_size) <= sizeof(game_info));

  localPlayerIndex = 0;
  localPlayerIdentifier = 0;

  TopologyPlayerRecord& gatherer = topology->players[0];
  gatherer.identifier = 0;
  gatherer.stream_id = 0;
  gatherer.net_dead = 0;
  gatherer.tcp_address.host = htonl(INADDR_LOOPBACK);
  gatherer.tcp_address.port = htons(DEFAULT_GAME_PORT);
  gatherer.udp_address = gatherer.tcp_address;
  if (player_data_size)
    std::memcpy(&gatherer.player_data, player_data, size_t(player_data_size));

  topology->player_count = 1;
  topology->next_identifier = 1;
  if (game_data_size)
    std::memcpy(&topology->game_data, game_data, size_t(game_data_size));
}

// With identifiers 0, 2, 5 and a local identifier of 5 the index becomes 2. If none matches it
// becomes 3, the player count, which local_player_index_is_valid then rejects.
void find_local_player_index()
{
  int16 index = 0;
  while (index < topology->player_count && topology->players[index].identifier != localPlayerIdentifier)
    ++index;
  localPlayerIndex = index;
  if (index == topology->player_count)
    logNote("couldn\xD5t find my identifier: %p", static_cast<void*>(topology));
}

bool local_player_index_is_valid()
{
  return topology && localPlayerIndex >= 0 && localPlayerIndex < topology->player_count;
}

int16 net_get_local_player_index()
{
  assert_game_is_gathered();
  return localPlayerIndex;
}

int16 NetGetNumberOfPlayers()
{
  assert_players_are_known();
  return topology->player_count;
}

int16 net_get_player_identifier(int16 player_index)
{
  assert_game_is_gathered();
  assert_player_index(player_index);
  return topology->players[player_index].identifier;
}

// The pointer leads into the topology itself, so it must not be kept past net_leave_network.
const player_info* net_get_player_data(int16 player_index)
{
  assert_players_are_known();
  assert_player_index(player_index);
  return &topology->players[player_index].player_data;
}

const game_info* net_get_game_data()
{
  assert_game_is_gathered();
  return &topology->game_data;
}

// These three read the running world's settings, not the topology, so they need no particular
// network state.
bool net_allows_crosshair() { return running_game_allows(_allow_crosshair); }
bool net_allows_zoom() { return running_game_allows(_allow_zoom); }
bool net_allows_chase_cam() { return running_game_allows(_allow_behindview); }
