// The star protocol's hub and spoke: the datagram words they share, their
// settings, and the machine objects with the one interface through which they
// reach the network, the input, the tasks and the lock.
//
// The program runs one hub (on the gatherer's machine) and one spoke; tests
// run several over a simulated network, each with its own host.
#ifndef CORVANE_NETWORK_STAR_H
#define CORVANE_NETWORK_STAR_H

#include <SDL/SDL_net.h>

#include <cstddef>

#include "TickBasedCircularQueue.h"
#include "cstypes.h"
#include "network_udp.h"
#include "player.h"

// Datagram magics (the four letters, first in the most significant byte).
const uint32 kSpokeToHubGameDataPacketV1Magic = 0x53484731;       // "SHG1"
const uint32 kSpokeToHubIdentification = 0x53484944;              // "SHID"
const uint32 kHubToSpokeGameDataPacketV1Magic = 0x48534731;       // "HSG1"

// Message tags of the packets' message lists.
const uint16 kEndOfMessagesMessageType = 0x454D;                  // "EM"
const uint16 kSpokeToHubLossyByteStreamMessageType = 0x534C;      // "SL"
const uint16 kHubToSpokeLossyByteStreamMessageType = 0x484C;      // "HL"
const uint16 kTimingAdjustmentMessageType = 0x5441;               // "TA"
const uint16 kPlayerNetDeadMessageType = 0x4E44;                  // "ND"

// NET_DEAD_ACTION_FLAG, the flags of a player from its net-dead tick on, is
// the world's (player.h), so that the world's headers and this one meet.

// The star's fixed sizes.
const int32 kStarQueueSlots = 16;            // every tick-based queue: 15 ticks
const int32 kStarPregameTicks = 90;          // the pregame runs this far before the start tick
const int32 kStarTaskPeriodMs = 33;
const int32 kStarIdentificationPeriod = 30;  // spoke ticks between identifications
const size_t kStarLossyDescriptors = 22;
const size_t kStarLossyBytes = 1280;

// The hub's settings, process-wide, set by the "hub" element.
struct HubPreferences {
  int32 mPregameTicksBeforeNetDeath;
  int32 mInGameTicksBeforeNetDeath;
  int32 mPregameWindowSize;
  int32 mInGameWindowSize;
  int32 mPregameNthElement;
  int32 mInGameNthElement;
  int32 mSendPeriod;
  int32 mRecoverySendPeriod;
};

// The spoke's settings, process-wide, set by the "spoke" element.
struct SpokePreferences {
  int32 mPregameTicksBeforeNetDeath;
  int32 mInGameTicksBeforeNetDeath;
  int32 mRecoverySendPeriod;
  int32 mTimingWindowSize;
  int32 mTimingNthElement;
  bool mAdjustTiming;
};

extern const HubPreferences kDefaultHubPreferences;    // 600 90 15 150 2 75 1 15
extern const SpokePreferences kDefaultSpokePreferences;  // 2700 150 15 90 45 true
// The values in force.
extern HubPreferences sHubPreferences;
extern SpokePreferences sSpokePreferences;

typedef WritableTickBasedCircularQueue<uint32> WritableTickBasedActionQueue;

enum star_task_kind { _star_hub_task, _star_spoke_task };

// What a hub or spoke needs of the world around it.  Every call but
// wait_briefly is made with the host's lock held, unless it says otherwise.
class StarHost {
public:
  virtual ~StarHost() {}
  // Sends the frame's data to the address as a game datagram.
  virtual void transmit(const DDPFrame& frame, const IPaddress& address) = 0;
  // One word of the local player's input, read now.
  virtual uint32 read_local_flags() = 0;
  // Starts the task (every kStarTaskPeriodMs ms, under the lock, calling the
  // hub's hub_tick or the spoke's spoke_tick); stops it.
  virtual void start_task(star_task_kind task) = 0;
  virtual void stop_task(star_task_kind task) = 0;
  // Joins the threads of stopped tasks; called without the lock.
  virtual void purge_finished_tasks() = 0;
  // The lock the tasks and the packet handler run under (the timer-task
  // mutex in the program); false when it could not be taken.
  virtual bool lock() = 0;
  virtual void unlock() = 0;
  // A 10 ms wait of the main thread, without the lock, while the tasks and
  // the packet handler go on.
  virtual void wait_briefly() = 0;
  // The topology's record of the player gets net_dead set.
  virtual void mark_player_net_dead_in_topology(size_t player_index) = 0;
  // Lossy data relayed by the hub, to its distribution type's handler.
  virtual void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender) = 0;
};

class StarSpoke;

// The hub: collects every player's flags, acknowledges them, relays complete
// ticks, adjusts the spokes' timing and declares silent players net-dead.
class StarHub {
public:
  explicit StarHub(StarHost& host);
  ~StarHub();
  StarHub(const StarHub&) = delete;
  StarHub& operator=(const StarHub&) = delete;

  // player_addresses[i] is null for a player that is not connected.  The
  // local spoke receives its packets in memory.
  void hub_start(int32 start_tick, size_t player_count, const IPaddress* const* player_addresses,
                 size_t local_player_index, StarSpoke* local_spoke);
  // Graceful: returns once every connected player has acknowledged every
  // tick before smallest_post_game_tick (or become net-dead).  Called
  // without the lock.
  void hub_stop(bool graceful, int32 smallest_post_game_tick);
  // A datagram from the network or from the local spoke (source address all
  // zero); called with the lock held.
  void hub_received_packet(const DDPPacketBuffer& packet);
  // The task's callback; called with the lock held; always true.
  bool hub_tick();
  bool hub_is_active() const;
  // For tests: how many packets went to the local spoke, and the last one.
  uint32 hub_local_packets_handed(const DDPPacketBuffer** last) const;

private:
  struct State;
  State* mState;
};

// The spoke: samples the local input each tick, sends it to the hub and
// writes every player's relayed flags into their queues.
class StarSpoke {
public:
  explicit StarSpoke(StarHost& host);
  ~StarSpoke();
  StarSpoke(const StarSpoke&) = delete;
  StarSpoke& operator=(const StarSpoke&) = delete;

  // player_queues[i] is null for a player without a queue.  local_hub is
  // the hub of this machine, or null when the hub is elsewhere.
  void spoke_start(const IPaddress& hub_address, int32 start_tick, size_t player_count,
                   WritableTickBasedActionQueue* const* player_queues, const bool* player_connected,
                   size_t local_player_index, StarHub* local_hub);
  // Called without the lock; takes it itself.
  void spoke_stop(bool graceful);
  // The tick up to which the world may run; main thread, without the lock.
  int32 spoke_net_time();
  // Main thread, without the lock: queues lossy data for the hub.
  void spoke_distribute_lossy(int16 type, const uint8* data, uint16 length, bool deliver_locally);
  // A datagram from the network or from the local hub; called with the lock
  // held.
  void spoke_received_packet(const DDPPacketBuffer& packet);
  // The task's callback; called with the lock held; always true.
  bool spoke_tick();

private:
  struct State;
  State* mState;
};

#endif
