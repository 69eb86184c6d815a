// What the network's own modules share: the game protocol's interface, the
// registry of distribution types and the module state of the network layer.
#ifndef CORVANE_NETWORK_PRIVATE_H
#define CORVANE_NETWORK_PRIVATE_H

#include "cstypes.h"
#include "network.h"
#include "network_udp.h"

// The per-tick exchange of action flags: the ring protocol or the star
// protocol.  handle_packet runs on the UDP receive thread and the protocols'
// timer tasks on timer threads, all under the timer-task mutex; the other
// operations run on the main thread without it.
class NetworkGameProtocol {
public:
  // Keeps the state word (the protocol writes netStarting, netActive,
  // netStopping and netDown through it) and allocates what the protocol needs
  // until the network is left; false when that failed.
  virtual bool open(int16* net_state) = 0;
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

#endif
