// The star protocol: the gatherer's machine runs the hub, every machine a
// spoke; this is the game protocol object that joins them to the network,
// the writing side of the world's action queues that the spoke fills, and
// the "star_protocol" element of the preferences.
//
// A protocol object drives one hub and one spoke through a StarHost.  The
// program's one object (star_game_protocol) runs on the real socket, input,
// timer tasks and topology; tests build others on hosts of their own.
#ifndef CORVANE_STAR_GAME_PROTOCOL_H
#define CORVANE_STAR_GAME_PROTOCOL_H

#include <atomic>
#include <cstddef>
#include <memory>

#include "TickBasedCircularQueue.h"
#include "cstypes.h"
#include "network.h"
#include "network_private.h"
#include "network_star.h"

// One player's queue of the game's real ActionQueues as a tick-based queue
// to write to.  Every word also reaches a film being recorded.  Nothing is
// read back through it: the world drains the ActionQueues itself.
class LegacyActionQueueToTickBasedQueueAdapter : public WritableTickBasedCircularQueue<uint32> {
public:
  // Empties the player's queue.
  explicit LegacyActionQueueToTickBasedQueueAdapter(int32 inPlayerIndex);
  // Empties the player's queue; the next word is the tick's.
  void reset(int32 inTick) override;
  // The room left in the player's queue; the writer asks before it writes.
  int32 availableCapacity() const override;
  void enqueue(const uint32& inFlags) override;
  int32 getWriteTick() const override { return mWriteTick; }

private:
  int32 mPlayerIndex;
  int32 mWriteTick;
};

class StarGameProtocol : public NetworkGameProtocol {
public:
  explicit StarGameProtocol(StarHost& host);
  ~StarGameProtocol() override;
  StarGameProtocol(const StarGameProtocol&) = delete;
  StarGameProtocol& operator=(const StarGameProtocol&) = delete;

  bool open(std::atomic<int16>* net_state) override;
  // The star stops its tasks when the game stops.
  void close_timers() override {}
  void release() override {}
  void distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally) override;
  bool start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                  int16 hub_player_index) override;
  // Stops spoke and hub when a game runs (a graceful stop returns once
  // every connected player has every tick before the post-game tick); in
  // any case leaves netDown.
  bool stop_game(bool graceful, int32 smallest_post_game_tick) override;
  int32 net_time() override;
  // For the hub when it runs here, else for the spoke.
  void handle_packet(DDPPacketBuffer* packet) override;

  // The spoke's call back, through the host: the running game's topology
  // gets the player's net_dead set.
  void mark_player_net_dead_in_topology(size_t player_index);

  // What tests and the program's own tasks reach.
  StarHub& hub() { return mHub; }
  StarSpoke& spoke() { return mSpoke; }
  bool hub_is_local() const { return sHubIsLocal.load(); }
  // The player's queue of the running game, or null.
  WritableTickBasedActionQueue* player_queue(size_t player_index) const;

private:
  StarHub mHub;
  StarSpoke mSpoke;
  TopologyRecord* sTopology = nullptr;
  std::unique_ptr<LegacyActionQueueToTickBasedQueueAdapter> sPlayerQueues[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  int16 sPlayerQueueCount = 0;
  std::atomic<int16>* sNetStatePointer = nullptr;
  // Set on the main thread at the start, read by the receive thread.
  std::atomic<bool> sHubIsLocal{false};
};

// The process's one star protocol object.
NetworkGameProtocol* star_game_protocol();

// For the program's spoke: the player's record in the running game's
// topology gets net_dead set; lossy data relayed by the hub goes to its
// distribution type's handler (a type without one is dropped).
void mark_player_net_dead_in_topology(size_t player_index);
void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender);

#endif
