// The star protocol: the gatherer's machine runs the hub, every machine a
// spoke; this is the game protocol object that joins them to the network,
// the writing side of the world's action queues that the spoke fills, and
// the "star_protocol" element of the preferences.
//
// Kept apart from network_star.h (the hub's and the spoke's own words), so
// that the world's headers and this one may meet in one file.
#ifndef CORVANE_STAR_GAME_PROTOCOL_H
#define CORVANE_STAR_GAME_PROTOCOL_H

#include <atomic>
#include <cstddef>

#include "TickBasedCircularQueue.h"
#include "cstypes.h"
#include "network.h"
#include "network_private.h"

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

// The star's game protocol; the program has one (star_game_protocol).
class StarGameProtocol : public NetworkGameProtocol {
public:
  bool open(std::atomic<int16>* net_state) override;
  // The star stops its tasks when the game stops.
  void close_timers() override {}
  void release() override {}
  void distribute_lossy(int16 type, const uint8* bytes, int16 length, bool deliver_locally) override;
  bool start_game(TopologyRecord* topology, int32 starting_tick, int16 local_player_index,
                  int16 server_player_index) override;
  bool stop_game(bool graceful, int32 smallest_post_game_tick) override;
  int32 net_time() override;
  void handle_packet(DDPPacketBuffer* packet) override;
};

// The process's one star protocol object, on the real socket, input, timer
// tasks and topology.
NetworkGameProtocol* star_game_protocol();

// The spoke's calls back: the player's record in the running game's
// topology gets net_dead set; lossy data relayed by the hub goes to its
// distribution type's handler (an unknown type is dropped).
void mark_player_net_dead_in_topology(size_t player_index);
void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender);

#endif
