// The seam between the network and its game protocols: which protocol runs,
// the calls through which the program drives it, the registry of the data
// types the protocols carry beside the action flags, and the in-game pump of
// the gathering channels.
#include <atomic>
#include <map>

#include "CommunicationsChannel.h"
#include "Logging.h"
#include "StarGameProtocol.h"
#include "csalerts.h"
#include "map.h"
#include "network_private.h"
#include "preference_records.h"

namespace {

NetworkGameProtocol* replacement_protocol = nullptr;
// The protocol chosen when the network was last entered.
NetworkGameProtocol* chosen_protocol = nullptr;
// The protocol whose open succeeded, until it is released: the only one the
// program calls, read by the receive thread for every datagram.
std::atomic<NetworkGameProtocol*> open_protocol{nullptr};

// Changed on the main thread while no game runs; read by the protocols.
std::map<int16, NetDistributionInfo> distribution_types;

} // namespace

NetworkGameProtocol* choose_game_protocol(int16 preference, bool* star_chosen)
{
  // The star is 1, the default; any other value plays the ring.
  const bool star = preference == _network_game_protocol_star;
  NetworkGameProtocol* chosen = replacement_protocol;
  if (!chosen)
    chosen = star ? star_game_protocol() : ring_game_protocol();
  *star_chosen = star;
  chosen_protocol = chosen;
  return chosen;
}

NetworkGameProtocol* net_game_protocol() { return chosen_protocol; }
NetworkGameProtocol* net_open_game_protocol() { return open_protocol.load(); }
void set_open_game_protocol(NetworkGameProtocol* protocol) { open_protocol.store(protocol); }

void replace_game_protocols(NetworkGameProtocol* protocol) { replacement_protocol = protocol; }

void net_udp_packet_handler(DDPPacketBuffer* packet)
{
  NetworkGameProtocol* protocol = open_protocol.load();
  if (protocol)
    protocol->handle_packet(packet);
}

bool net_start_protocol()
{
  NetworkGameProtocol* protocol = open_protocol.load();
  vassert(protocol && topology);
  // A machine the topology no longer holds has no player to play.
  if (!local_player_index_is_valid()) {
    logError("the game protocol cannot start: this machine is not in the topology");
    return false;
  }
  return protocol->start_game(topology, dynamic_world->tick_count, localPlayerIndex, SERVER_PLAYER_INDEX);
}

int32 net_get_net_time()
{
  NetworkGameProtocol* protocol = open_protocol.load();
  return protocol ? protocol->net_time() : 0;
}

void net_process_messages_in_game()
{
  CommunicationsChannel* gatherer = net_connection_to_gatherer();
  if (gatherer) {
    gatherer->pump();
    gatherer->dispatch_incoming_messages();
  }
  for (auto& entry : client_map) {
    entry.second->channel->pump();
    entry.second->channel->dispatch_incoming_messages();
  }
}

bool net_stop_protocol()
{
  NetworkGameProtocol* protocol = open_protocol.load();
  if (!protocol)
    return true;
  return protocol->stop_game(true, dynamic_world->tick_count);
}

void net_register_distribution_handler(int16 type, NetDistributionProc handler, bool lossy)
{
  vassert_msg(lossy, "Assertion failed: inLossy");
  distribution_types[type] = NetDistributionInfo{lossy, handler};
}

void net_unregister_distribution_handler(int16 type) { distribution_types.erase(type); }

const NetDistributionInfo* find_distribution_type(int16 type)
{
  const auto found = distribution_types.find(type);
  return found == distribution_types.end() ? nullptr : &found->second;
}

void net_distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally)
{
  NetworkGameProtocol* protocol = open_protocol.load();
  if (protocol)
    protocol->distribute_lossy(type, bytes, length, deliver_locally);
}
