// The star's spoke: samples the local player's input once a tick, keeps the
// flags until the hub acknowledges them, sends every unacknowledged flag to
// the hub, writes the other players' relayed flags into their queues, relays
// lossy data both ways, measures its latency for the net time, obeys the
// hub's timing requests and goes on alone when the hub falls silent.
//
// spoke_tick and spoke_received_packet run under the host's lock, one thread
// at a time; spoke_net_time and spoke_distribute_lossy run on the main thread
// without it, so what they read of the running spoke is atomic (the lossy
// queues are single-reader, single-writer rings).
#include <atomic>
#include <climits>
#include <cstring>
#include <map>

#include "AStream.h"
#include "CircularByteBuffer.h"
#include "CircularQueue.h"
#include "Logging.h"
#include "WindowedNthElementFinder.h"
#include "csalerts.h"
#include "network.h"
#include "network_star.h"

namespace {

// Uses the off-main-thread log entry because ticks and packets are handled away from the main
// thread; spoke_net_time, which runs on it, logs through logDump instead.
#define spokeLog(level, ...) \
  current_logger()->log_message_off_main_thread(logDomain, (level), CS_FILE, __LINE__, __VA_ARGS__)

// The spoke's view of one player. mNetDeadTick means something only once mConnected is false:
// ticks below it still have an entry in the hub's flags section, ticks from it on have none and
// are filled with NET_DEAD_ACTION_FLAG.
struct SpokeNetworkPlayer {
  bool mZombie = true;                   // no queue: skipped everywhere
  std::atomic<bool> mConnected{false};   // still provides flags, as far as we know
  int32 mNetDeadTick = 0;                // from "ND": first tick without flags
  WritableTickBasedActionQueue* mQueue = nullptr;  // not owned
};

// Describes one queued chunk whose bytes lie in sOutgoingLossyByteStreamData. The two rings hold
// the chunks in the same order, so each descriptor taken off must be matched by taking exactly
// mLength bytes off the data ring.
struct SpokeLossyByteStreamChunkDescriptor {
  uint16 mLength;
  int16 mType;
  uint32 mDestinations;
};


} // namespace

struct StarSpoke::State {
  // What a message handler tells received_packet: read the next tag, go on to the flags section,
  // or leave the rest of the datagram alone, flags included.
  enum message_result { continue_messages, end_of_messages, abandon_datagram };
  typedef message_result (State::*MessageHandler)(AIStream& in, bool& carried_timing_request);

  State(StarHost& h) : host(h), sOutgoingFlags(kStarQueueSlots) {}

  StarHost& host;
  StarHub* sLocalHub = nullptr;
  bool sStarted = false;

  SpokeNetworkPlayer sNetworkPlayers[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  size_t sPlayerCount = 0;

  // Holds the flags from the oldest unacknowledged tick (read tick) up to the next tick to be
  // sampled (write tick). Acknowledgements move the first, produce_input the second.
  ConcreteTickBasedCircularQueue<uint32> sOutgoingFlags;
  // Passes each enqueued flag on to both sOutgoingFlags and the local player's queue, so the hub
  // and the local game get the same input for a tick.
  DuplicatingTickBasedCircularQueue<uint32> sLocallyGeneratedFlags;
  // What the net time reads of the queues, published after every change.
  std::atomic<int32> sOutgoingFlagsWriteTick{0};
  std::atomic<int32> sLocalQueueWriteTick{0};

  // Ticks below this belong to the pregame: their flags travel to and from the hub and feed the
  // latency measurement, but never enter a player's queue.
  int32 sSmallestRealGameTick = 0;
  // The next tick wanted from the hub, sent as the acknowledgement in each game data packet. Once
  // the pregame is over it equals the write tick of the other players' queues for as long as the
  // hub is connected.
  int32 sSmallestUnreceivedTick = 0;
  // Positive: ticks still to pass without sampling. Negative: extra flags still owed. Zero: one
  // flag a tick.
  int8 sOutstandingTimingAdjustment = 0;
  // The value last asked for by the hub, kept so that the same request repeated in later packets
  // is not applied again.
  int8 sRequestedTimingAdjustment = 0;
  WindowedNthElementFinder<int32> sTimingFinder;
  std::atomic<bool> sTimingMeasurementValid{false};
  std::atomic<int32> sLocalDelay{0};
  int32 sPreviousNetTimeDelay = -1;  // main thread only
  size_t sLocalPlayerIndex = 0;
  IPaddress sHubAddress = {0, 0};
  bool sHubIsLocal = false;
  std::atomic<bool> sConnectedToHub{false};
  std::atomic<bool> sSpokeActive{false};
  // Decides what tick sends: identification packets until the hub's first game data packet comes
  // in, game data packets afterwards.
  bool sHeardFromHub = false;
  // Counts calls of tick and serves as the clock for silence and resend periods. It has no
  // relation to game tick numbers.
  int32 sNetworkTicker = 0;
  int32 sLastNetworkTickHeard = 0;
  int32 sLastNetworkTickSent = 0;
  std::map<uint16, MessageHandler> sMessageHandlers;

  CircularQueue<SpokeLossyByteStreamChunkDescriptor> sOutgoingLossyByteStreamDescriptors{uint32(kStarLossyDescriptors)};
  CircularByteBuffer sOutgoingLossyByteStreamData{uint32(kStarLossyBytes)};
  // Shared by send_packet and handle_hub_lossy_data; this works because both run under the host's
  // lock and neither keeps anything in it between calls.
  uint8 sScratchBuffer[kStarLossyBytes];
  DDPFrame* sOutgoingFrame = nullptr;

  // Room for a single packet: a second frame stored before delivery would replace the first. tick
  // sends at most one frame and delivers it before it returns.
  DDPPacketBuffer sLocalHubPacket;
  bool sLocalHubPacketPending = false;

  bool is_other_player_with_queue(size_t i) const { return i != sLocalPlayerIndex && !sNetworkPlayers[i].mZombie; }
  WritableTickBasedActionQueue* local_queue() const { return sNetworkPlayers[sLocalPlayerIndex].mQueue; }

  // Must follow each enqueue of local flags, or the net time stands still for the main thread. The
  // release stores pair with the acquire loads in spoke_net_time.
  void publish_write_ticks()
  {
    sOutgoingFlagsWriteTick.store(sOutgoingFlags.getWriteTick(), std::memory_order_release);
    if (sLocalPlayerIndex < sPlayerCount && local_queue())
      sLocalQueueWriteTick.store(local_queue()->getWriteTick(), std::memory_order_release);
  }

  void tick();
  void produce_input(bool& produced_flag);
  void go_on_alone();
  void send_identification_packet();
  void send_packet();
  void send_frame_to_hub();
  void deliver_stored_packet_to_local_hub();
  void received_packet(const DDPPacketBuffer& packet);
  void read_flags_section(AIStream& in);
  void handle_we_are_alone();
  message_result handle_end_of_messages(AIStream& in, bool& carried_timing_request);
  message_result handle_timing_adjustment(AIStream& in, bool& carried_timing_request);
  message_result handle_net_dead(AIStream& in, bool& carried_timing_request);
  message_result handle_hub_lossy_data(AIStream& in, bool& carried_timing_request);
  void queue_lossy_data(int16 type, uint32 destinations, const uint8* data, uint16 length);
};

StarSpoke::StarSpoke(StarHost& host) : mState(new State(host)) {}

StarSpoke::~StarSpoke()
{
  if (mState->sOutgoingFrame)
    NetDDPFreeFrame(mState->sOutgoingFrame);
  delete mState;
}

// Resets all state for a new game and then starts the periodic task. The local player must have a
// queue and be connected; other players may have a null queue and are then passed over. The queues
// stay the caller's and must outlive the run, up to spoke_stop.
void StarSpoke::spoke_start(const IPaddress& hub_address, int32 start_tick, size_t player_count,
                            WritableTickBasedActionQueue* const* player_queues, const bool* player_connected,
                            size_t local_player_index, StarHub* local_hub)
{
  State& s = *mState;
  vassert_msg(player_count >= 1, "Assertion failed: inNumberOfPlayers >= 1");
  vassert_msg(player_count <= size_t(MAXIMUM_NUMBER_OF_NETWORK_PLAYERS),
              "Assertion failed: inNumberOfPlayers <= MAXIMUM_NUMBER_OF_NETWORK_PLAYERS");
  vassert_msg(local_player_index < player_count, "Assertion failed: inLocalPlayerIndex < inNumberOfPlayers");
  vassert_msg(player_queues[local_player_index] != NULL,
              "Assertion failed: inPlayerQueues[inLocalPlayerIndex] != NULL");
  vassert_msg(player_connected[local_player_index], "Assertion failed: inPlayerConnected[inLocalPlayerIndex]");

  s.sHubAddress = hub_address;
  s.sLocalHub = local_hub;
  s.sHubIsLocal = local_hub != nullptr;
  s.sLocalPlayerIndex = local_player_index;
  if (!s.sOutgoingFrame)
    s.sOutgoingFrame = NetDDPAllocateFrame();

  // Sampling starts kStarPregameTicks early while the local queue starts at start_tick. When the
  // outgoing write tick reaches start_tick the two agree, and from then on the duplicating queue
  // advances them together.
  s.sOutgoingFlags.reset(start_tick - kStarPregameTicks);
  s.sSmallestRealGameTick = start_tick;
  s.sSmallestUnreceivedTick = start_tick - kStarPregameTicks;

  // Every player that has a queue starts at the first real tick, connected
  // or not: a player gone before a resumed game's start still gets its
  // net-dead flags from there.
  s.sPlayerCount = player_count;
  for (size_t i = 0; i < player_count; ++i) {
    SpokeNetworkPlayer& player = s.sNetworkPlayers[i];
    player.mZombie = player_queues[i] == NULL;
    // Lies one below the first tick expected from the hub, so a player not connected at the start
    // has no entry in any tick of the flags section, and its death is not reported to the topology
    // again.
    player.mNetDeadTick = start_tick - kStarPregameTicks - 1;
    player.mConnected.store(player_connected[i]);
    player.mQueue = player_queues[i];
    if (player.mQueue)
      player.mQueue->reset(start_tick);
  }

  // Emptied first, since a target left from an earlier run would receive each flag as well.
  s.sLocallyGeneratedFlags.clear();
  s.sLocallyGeneratedFlags.add(&s.sOutgoingFlags);
  s.sLocallyGeneratedFlags.add(s.local_queue());
  s.publish_write_ticks();

  s.sConnectedToHub.store(true);
  s.sOutstandingTimingAdjustment = 0;
  s.sRequestedTimingAdjustment = 0;
  s.sNetworkTicker = 0;
  s.sLastNetworkTickHeard = 0;
  s.sLastNetworkTickSent = 0;
  s.sTimingFinder.reset(uint32(sSpokePreferences.mTimingWindowSize));
  s.sTimingMeasurementValid.store(false);
  s.sOutgoingLossyByteStreamDescriptors.reset();
  s.sOutgoingLossyByteStreamData.reset();

  s.sMessageHandlers.clear();
  s.sMessageHandlers[kEndOfMessagesMessageType] = &State::handle_end_of_messages;
  s.sMessageHandlers[kTimingAdjustmentMessageType] = &State::handle_timing_adjustment;
  s.sMessageHandlers[kPlayerNetDeadMessageType] = &State::handle_net_dead;
  s.sMessageHandlers[kHubToSpokeLossyByteStreamMessageType] = &State::handle_hub_lossy_data;

  // Everything is set before packets are processed: the receive thread may
  // already be delivering them.
  s.sHeardFromHub = false;
  s.sLocalHubPacketPending = false;
  s.sStarted = true;
  s.sSpokeActive.store(true);
  s.host.start_task(_star_spoke_task);
}

// Does nothing unless the spoke was started, so a second call is harmless.
void StarSpoke::spoke_stop(bool /*graceful*/)
{
  State& s = *mState;
  if (!s.sStarted)
    return;
  // The task is stopped and its thread joined before any state goes, also
  // when the lock cannot be had; the last packet and the hand-over to the
  // local hub need it.
  const bool locked = s.host.lock();
  s.host.stop_task(_star_spoke_task);
  // From here received_packet drops what arrives. send_packet does not look at this flag, so the
  // final packet below can still go out.
  s.sSpokeActive.store(false);
  if (locked) {
    // Gives the hub the latest acknowledgement and all flags it has not acknowledged yet, as no
    // later tick will repeat them.
    s.send_packet();
    s.deliver_stored_packet_to_local_hub();
    s.host.unlock();
  }
  // Without the lock nothing was delivered, and a packet still stored is dropped here so that it
  // cannot reach a hub of the next run.
  s.sLocalHubPacketPending = false;
  s.host.purge_finished_tasks();

  s.sMessageHandlers.clear();
  for (size_t i = 0; i < s.sPlayerCount; ++i) {
    s.sNetworkPlayers[i].mQueue = nullptr;
    s.sNetworkPlayers[i].mZombie = true;
    s.sNetworkPlayers[i].mConnected.store(false);
  }
  s.sPlayerCount = 0;
  s.sLocallyGeneratedFlags.clear();
  if (s.sOutgoingFrame) {
    NetDDPFreeFrame(s.sOutgoingFrame);
    s.sOutgoingFrame = nullptr;
  }
  s.sLocalHub = nullptr;
  s.sStarted = false;
}

bool StarSpoke::spoke_tick()
{
  mState->tick();
  return true;
}

// One tick in fixed order: check for a silent hub, sample input, send or go on alone, then hand a
// stored packet to the local hub. Input comes before sending so that a fresh flag leaves in the
// same tick.
void StarSpoke::State::tick()
{
  logContext("processing spoke_tick %d", sNetworkTicker);
  ++sNetworkTicker;

  if (sConnectedToHub.load()) {
    // The pregame limit holds until the hub has acknowledged all pregame flags, that is, until the
    // oldest unacknowledged tick is a real game tick.
    const int32 threshold = sOutgoingFlags.getReadTick() < sSmallestRealGameTick
                                ? sSpokePreferences.mPregameTicksBeforeNetDeath
                                : sSpokePreferences.mInGameTicksBeforeNetDeath;
    // The limit itself is still tolerated: with a threshold of 5 and the hub last heard at ticker
    // 10, ticker 15 passes and ticker 16 gives up.
    if (sNetworkTicker - sLastNetworkTickHeard > threshold) {
      spokeLog(logTraceLevel, "giving up on hub; disconnecting");
      // Final for this run: received_packet ignores the hub from now on, and only spoke_start sets
      // the flag again. This tick ends without sampling; the next one begins playing alone.
      sConnectedToHub.store(false);
      for (size_t i = 0; i < sPlayerCount; ++i)
        if (sNetworkPlayers[i].mConnected.load())
          host.mark_player_net_dead_in_topology(i);
      return;
    }
  }

  bool produced_flag = false;
  produce_input(produced_flag);

  // Makes a waiting chunk leave this tick even when a timing adjustment or a full queue kept
  // produce_input from making a flag.
  const bool chunk_queued = sOutgoingLossyByteStreamDescriptors.getCountOfElements() > 0;

  if (sConnectedToHub.load()) {
    // After the first contact a packet goes out for a new flag, for a waiting chunk, or when
    // mRecoverySendPeriod ticks have passed without one; the last case repeats the acknowledgement
    // and pending flags in case they were lost.
    if (!sHeardFromHub) {
      if (sNetworkTicker % kStarIdentificationPeriod == 0)
        send_identification_packet();
    } else if (produced_flag || chunk_queued ||
               sNetworkTicker - sLastNetworkTickSent >= sSpokePreferences.mRecoverySendPeriod) {
      send_packet();
    }
  } else {
    go_on_alone();
  }

  deliver_stored_packet_to_local_hub();
}

void StarSpoke::State::produce_input(bool& produced_flag)
{
  if (sOutstandingTimingAdjustment <= 0) {
    // One regular flag plus those owed: an adjustment of 0 gives 1 and -2 gives 3. A positive
    // adjustment of 2 instead skips two ticks, counting down to 1 and then 0.
    const int32 wanted = 1 - int32(sOutstandingTimingAdjustment);
    spokeLog(logDumpLevel, "want to provide %d flags", wanted);
    int32 produced = 0;
    while (produced < wanted) {
      // Chosen anew for each flag, because a burst of several can cross from the pregame into the
      // first real tick. Before that tick flags go to the hub alone, from it on to hub and local
      // queue, and after the hub is lost to the local queue alone.
      WritableTickBasedActionQueue* target;
      if (!sConnectedToHub.load())
        target = local_queue();
      else if (sOutgoingFlags.getWriteTick() >= sSmallestRealGameTick)
        target = &sLocallyGeneratedFlags;
      else
        target = &sOutgoingFlags;
      // The queue is full, most likely because acknowledgements or the game lag behind. Stopping
      // here leaves the tick number unused, so no gap arises.
      if (target->availableCapacity() < 1)
        break;
      spokeLog(logDumpLevel, "enqueueing flags for tick %d", target->getWriteTick());
      target->enqueue(host.read_local_flags());
      publish_write_ticks();
      ++produced;
    }
    // With 3 wanted and 2 produced, -1 stays outstanding. If nothing was produced the old value
    // stands, so a blocked tick does not add its own regular flag to the debt.
    if (produced > 0) {
      // Extra flags that found no room are still owed.
      sOutstandingTimingAdjustment = int8(-(wanted - produced));
      produced_flag = true;
    }
  } else {
    spokeLog(logDumpLevel, "ignoring this tick for timing adjustment");
    --sOutstandingTimingAdjustment;
  }
  spokeLog(logDumpLevel, "sOutstandingTimingAdjustment is now %d", int(sOutstandingTimingAdjustment));
}

// Brings the other players' queues up to the local player's write tick. With the local queue at
// 120 and another at 117, that one gets net-dead flags for ticks 117, 118 and 119.
void StarSpoke::State::go_on_alone()
{
  const int32 reference = local_queue()->getWriteTick();
  for (size_t i = 0; i < sPlayerCount; ++i) {
    if (!is_other_player_with_queue(i))
      continue;
    WritableTickBasedActionQueue* queue = sNetworkPlayers[i].mQueue;
    // A full queue takes the rest in a later tick.
    while (queue->getWriteTick() < reference && queue->availableCapacity() > 0) {
      spokeLog(logDumpLevel, "enqueueing NET_DEAD_ACTION_FLAG for player %d tick %d", int(i), queue->getWriteTick());
      queue->enqueue(NET_DEAD_ACTION_FLAG);
    }
  }
}

// Sends just a tag and the local player's index. It leaves sLastNetworkTickSent alone, which
// counts game data packets only.
void StarSpoke::State::send_identification_packet()
{
  if (!sOutgoingFrame)
    return;
  try {
    AOStreamBE out(sOutgoingFrame->data, ddpMaxData);
    out << kSpokeToHubIdentification << int16(sLocalPlayerIndex);
    sOutgoingFrame->data_size = uint16(out.tellp());
    send_frame_to_hub();
  } catch (const AStream::failure&) {
  }
}

// Builds one datagram: magic, acknowledgement, at most one lossy chunk, the end tag, then the
// first unacknowledged tick and the flags from there on. Further chunks wait for later packets.
void StarSpoke::State::send_packet()
{
  if (!sOutgoingFrame)
    return;
  try {
    AOStreamBE out(sOutgoingFrame->data, ddpMaxData);
    out << kSpokeToHubGameDataPacketV1Magic << sSmallestUnreceivedTick;

    if (sOutgoingLossyByteStreamDescriptors.getCountOfElements() > 0) {
      // The chunk is consumed whether or not the packet goes out.
      const SpokeLossyByteStreamChunkDescriptor theDescriptor = sOutgoingLossyByteStreamDescriptors.peek();
      sOutgoingLossyByteStreamDescriptors.dequeue();
      vassert_msg(theDescriptor.mLength <= sizeof(sScratchBuffer),
                  "Assertion failed: theDescriptor.mLength <= sizeof(sScratchBuffer)");
      // copy_out leaves the bytes in the ring, so the dequeue after it is needed to keep the ring
      // in step with the descriptors.
      sOutgoingLossyByteStreamData.copy_out(sScratchBuffer, theDescriptor.mLength);
      sOutgoingLossyByteStreamData.dequeue(theDescriptor.mLength);
      // The stated length covers the 2-byte type and the 4-byte destinations besides the data: a
      // chunk of 10 bytes is announced as 16.
      out << kSpokeToHubLossyByteStreamMessageType << uint16(theDescriptor.mLength + 6) << theDescriptor.mType
          << theDescriptor.mDestinations;
      out.write_bytes(sScratchBuffer, theDescriptor.mLength);
    }

    out << kEndOfMessagesMessageType;
    // With nothing unacknowledged the packet ends at the end tag, without even a tick number.
    if (sOutgoingFlags.size() > 0) {
      out << sOutgoingFlags.getReadTick();
      // The flags stay queued after sending; only an acknowledgement removes them. A lost packet
      // is thus made good by the next one.
      for (int32 tick = sOutgoingFlags.getReadTick(); tick != sOutgoingFlags.getWriteTick(); ++tick)
        out << sOutgoingFlags.peek(tick);
    }

    spokeLog(logDumpLevel, "preparing to send packet: ACK %d, flags [%d,%d)", sSmallestUnreceivedTick,
             sOutgoingFlags.getReadTick(), sOutgoingFlags.getWriteTick());
    sOutgoingFrame->data_size = uint16(out.tellp());
    send_frame_to_hub();
    // Reached only when the packet was built; after a stream failure the old value stays, so the
    // recovery period keeps running.
    sLastNetworkTickSent = sNetworkTicker;
  } catch (const AStream::failure&) {
    // Dropped; the next packet carries the same flags.
  }
}

void StarSpoke::State::send_frame_to_hub()
{
  // A local hub gets a stored copy instead of a datagram, so the frame can be reused at once.
  if (sHubIsLocal) {
    // store_packet_for_local_hub: handed over at the end of the tick or stop.
    sLocalHubPacket.protocol_type = kPROTOCOL_TYPE;
    sLocalHubPacket.source_address.host = 0;
    sLocalHubPacket.source_address.port = 0;
    sLocalHubPacket.datagram_size = int16(sOutgoingFrame->data_size);
    std::memcpy(sLocalHubPacket.data, sOutgoingFrame->data, sOutgoingFrame->data_size);
    sLocalHubPacketPending = true;
  } else {
    host.transmit(*sOutgoingFrame, sHubAddress);
  }
}

void StarSpoke::State::deliver_stored_packet_to_local_hub()
{
  if (!sLocalHubPacketPending)
    return;
  {
    logContext("delivering stored packet to local hub");
    if (sLocalHub)
      sLocalHub->hub_received_packet(sLocalHubPacket);
  }
  sLocalHubPacketPending = false;
}

void StarSpoke::spoke_received_packet(const DDPPacketBuffer& packet)
{
  mState->received_packet(packet);
}

// Applies a datagram in its own order: acknowledgement, messages, flags. The messages must come
// before the flags, because a net-dead message changes how many entries each tick of the flags
// section holds.
void StarSpoke::State::received_packet(const DDPPacketBuffer& packet)
{
  logContext("spoke processing a received packet");
  if (!(sConnectedToHub.load() && sSpokeActive.load()))
    return;
  if (packet.datagram_size < 0 || size_t(packet.datagram_size) > sizeof(packet.data))
    return;
  // Only the hub's own host and port are heard (the port where one is known).
  if (!sHubIsLocal && (packet.source_address.host != sHubAddress.host ||
                       (sHubAddress.port != 0 && packet.source_address.port != sHubAddress.port)))
    return;

  try {
    AIStreamBE in(packet.data, size_t(packet.datagram_size));
    uint32 magic;
    in >> magic;
    if (magic != kHubToSpokeGameDataPacketV1Magic) {
      spokeLog(logTraceLevel, "unknown packet magic %x", magic);
      return;
    }

    // Set before the acknowledgement is checked: a packet refused for an early acknowledgement
    // still ends the identification phase, but does not restart the silence clock below.
    sHeardFromHub = true;
    int32 ack;
    in >> ack;
    // An acknowledgement names the next tick the hub wants. With a write tick of 50, 50 means that
    // all through 49 arrived, while 51 would cover a flag never sampled and the packet is dropped.
    if (ack > sOutgoingFlags.getWriteTick()) {
      spokeLog(logTraceLevel, "early ack (%d > %d)", ack, sOutgoingFlags.getWriteTick());
      return;
    }
    sLastNetworkTickHeard = sNetworkTicker;
    // An acknowledgement from a delayed, older packet lies at or below the read tick and removes
    // nothing.
    while (sOutgoingFlags.getReadTick() < ack) {
      spokeLog(logTraceLevel, "dequeueing tick %d from sOutgoingFlags", sOutgoingFlags.getReadTick());
      sOutgoingFlags.dequeue();
    }

    bool carried_timing_request = false;
    for (;;) {
      uint16 tag;
      in >> tag;
      std::map<uint16, MessageHandler>::const_iterator handler = sMessageHandlers.find(tag);
      message_result result = continue_messages;
      if (handler != sMessageHandlers.end()) {
        result = (this->*(handler->second))(in, carried_timing_request);
      } else {
        // An unknown message can be passed over only because a length follows its tag. The timing
        // and net-dead messages carry no length, so without their handlers the stream would be
        // misread.
        uint16 length;
        in >> length;
        in.ignore(length);
      }
      if (result == end_of_messages)
        break;
      if (result == abandon_datagram)
        return;
    }

    // A packet without a request ends the current one, so the same value arriving later counts as
    // new. What is still outstanding is kept and carried out.
    if (!carried_timing_request) {
      if (sRequestedTimingAdjustment != 0)
        spokeLog(logTraceLevel, "timing adjustment no longer requested");
      sRequestedTimingAdjustment = 0;
    }

    // Bytes after the end tag are flags; none at all may mean that no other player provides flags
    // any more, which handle_we_are_alone checks.
    if (in.remaining() > 0) {
      read_flags_section(in);
    } else {
      handle_we_are_alone();
    }
  } catch (const AStream::failure&) {
    // The datagram ended early: what was applied stays.
  }
}

StarSpoke::State::message_result StarSpoke::State::handle_end_of_messages(AIStream&, bool&)
{
  return end_of_messages;
}

StarSpoke::State::message_result StarSpoke::State::handle_timing_adjustment(AIStream& in,
                                                                            bool& carried_timing_request)
{
  int8 adjustment;
  in >> adjustment;
  // Only a changed value takes effect: a request for 2 repeated in three packets skips two ticks,
  // not six. A new value replaces what was left of the old one.
  if (adjustment != sRequestedTimingAdjustment) {
    sRequestedTimingAdjustment = adjustment;
    sOutstandingTimingAdjustment = adjustment;
    spokeLog(logTraceLevel, "new timing adjustment message; requested: %d outstanding: %d",
             int(sRequestedTimingAdjustment), int(sOutstandingTimingAdjustment));
  }
  // Set for a repeated value too, or received_packet would take the request as withdrawn and the
  // next repeat as new.
  carried_timing_request = true;
  return continue_messages;
}

StarSpoke::State::message_result StarSpoke::State::handle_net_dead(AIStream& in, bool&)
{
  uint8 player_index;
  uint32 tick;
  in >> player_index >> tick;
  // The bytes are read before this check, so a message with an index out of range is ignored and
  // the next tag is still found.
  if (player_index < sPlayerCount) {
    sNetworkPlayers[player_index].mConnected.store(false);
    sNetworkPlayers[player_index].mNetDeadTick = int32(tick);
    spokeLog(logDumpLevel, "netDead message: player %d in tick %d", int(player_index), int32(tick));
  }
  return continue_messages;
}

StarSpoke::State::message_result StarSpoke::State::handle_hub_lossy_data(AIStream& in, bool&)
{
  uint16 length;
  in >> length;
  // The length counts the type and the sender: a shorter one is no message,
  // and nothing after it can be read.
  if (length < 3)
    return abandon_datagram;
  int16 type;
  uint8 sender;
  in >> type >> sender;
  // What remains after the 2-byte type and the 1-byte sender: a length of 13 leaves 10 bytes, a
  // length of 3 an empty chunk, which is still delivered.
  size_t size = size_t(length) - 3;
  if (size > sizeof(sScratchBuffer)) {
    spokeLog(logDebugLevel, "received too many bytes (%d) of lossy streaming data type %d from player %d; truncating",
             int(size), int(type), int(sender));
    in.read_bytes(sScratchBuffer, sizeof(sScratchBuffer));
    // The cut-off bytes must be passed over too, or the next tag would be read from the middle of
    // this chunk.
    in.ignore(size - sizeof(sScratchBuffer));
    size = sizeof(sScratchBuffer);
  } else {
    in.read_bytes(sScratchBuffer, size);
  }
  spokeLog(logDumpLevel, "received %d bytes of lossy streaming type %d data from player %d", int(size), int(type),
           int(sender));
  host.deliver_lossy_data_to_handler(sScratchBuffer, int16(size), type, sender);
  return continue_messages;
}

// Reads the relayed flags tick by tick, with one 4-byte entry for each other player still
// providing them. Ticks already held are read and dropped; the next one wanted is taken.
void StarSpoke::State::read_flags_section(AIStream& in)
{
  int32 tick;
  in >> tick;
  // Starting later would leave a gap the queues cannot hold. Nothing is taken, and the unchanged
  // sSmallestUnreceivedTick tells the hub again where to begin.
  if (tick > sSmallestUnreceivedTick) {
    spokeLog(logTraceLevel, "early flags (%d > %d)", tick, sSmallestUnreceivedTick);
    return;
  }

  // The fullest queue sets how many new ticks can be taken, so that no queue gets ahead of
  // another. Repeated ticks do not use up room.
  int32 room = INT32_MAX;
  for (size_t i = 0; i < sPlayerCount; ++i)
    if (is_other_player_with_queue(i)) {
      const int32 capacity = sNetworkPlayers[i].mQueue->availableCapacity();
      if (capacity < room)
        room = capacity;
    }
  spokeLog(logDumpLevel, "%d queue space available", room);

  uint32 flags[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
  while (in.remaining() > 0 && room > 0) {
    // A tick is taken only when all its entries are here.  A tick with no
    // entries holds nothing of the datagram, nor does any later one: what
    // remains is not flags.
    size_t entries = 0;
    for (size_t i = 0; i < sPlayerCount; ++i)
      if (is_other_player_with_queue(i) &&
          (sNetworkPlayers[i].mConnected.load() || sNetworkPlayers[i].mNetDeadTick > tick))
        ++entries;
    // Three others with one dead from tick 40 on: tick 39 needs 12 bytes, tick 40 only 8. Checking
    // the whole tick first keeps a cut datagram from filling some queues and not others.
    if (entries == 0 || in.remaining() < 4 * entries)
      break;

    // If the section begins at 38 and 40 is wanted, 38 and 39 are only read past. From 40 on tick
    // and sSmallestUnreceivedTick advance together.
    const bool next_tick = tick == sSmallestUnreceivedTick;
    for (size_t i = 0; i < sPlayerCount; ++i) {
      if (!is_other_player_with_queue(i))
        continue;
      SpokeNetworkPlayer& player = sNetworkPlayers[i];
      if (player.mConnected.load() || player.mNetDeadTick > tick) {
        in >> flags[i];
      } else {
        // Reported when the death tick itself is taken for the first time, so repeated packets do
        // not report it again.
        if (player.mNetDeadTick == tick && next_tick)
          host.mark_player_net_dead_in_topology(i);
        flags[i] = NET_DEAD_ACTION_FLAG;
      }
    }

    if (next_tick) {
      if (tick >= sSmallestRealGameTick) {
        for (size_t i = 0; i < sPlayerCount; ++i) {
          if (!is_other_player_with_queue(i))
            continue;
          WritableTickBasedActionQueue& theQueue = *sNetworkPlayers[i].mQueue;
          // Holds because the queues and sSmallestUnreceivedTick advance in step here and in
          // handle_we_are_alone. Anything else writing to these queues while the hub is connected
          // would break it.
          vassert_msg(theQueue.getWriteTick() == sSmallestUnreceivedTick,
                      "Assertion failed: theQueue.getWriteTick() == sSmallestUnreceivedTick");
          vassert_msg(theQueue.availableCapacity() > 0, "Assertion failed: theQueue.availableCapacity() > 0");
          spokeLog(logTraceLevel, "enqueueing flags %x for player %d tick %d", flags[i], int(i), tick);
          theQueue.enqueue(flags[i]);
        }
      }
      sSmallestUnreceivedTick = tick + 1;
      --room;
      // How many ticks local sampling is ahead of the flags received: with a write tick of 130 and
      // tick 124 just taken, 130 - 125 = 5.
      const int32 latency = sOutgoingFlags.getWriteTick() - (tick + 1);
      spokeLog(logDumpLevel, "latency measurement: %d", latency);
      sTimingFinder.insert(latency);
      // No delay is given out until the window is full. It is stored before the valid flag, so a
      // reader that sees the flag set finds a measured delay.
      const bool full = sTimingFinder.window_full();
      if (full)
        sLocalDelay.store(sTimingFinder.nth_largest_element(uint32(sSpokePreferences.mTimingNthElement)));
      sTimingMeasurementValid.store(full);
    }
    ++tick;
  }
}

void StarSpoke::State::handle_we_are_alone()
{
  // The acknowledgement was applied just before, so the hub holds all local flags below R, and the
  // others may be filled up to there.
  const int32 R = sOutgoingFlags.getReadTick();
  for (size_t i = 0; i < sPlayerCount; ++i) {
    if (!is_other_player_with_queue(i))
      continue;
    const SpokeNetworkPlayer& player = sNetworkPlayers[i];
    // Someone still provides flags at R, so the missing section only means that this packet
    // brought none.
    if (player.mConnected.load() || player.mNetDeadTick > R)
      return;
  }

  logContext("handling special \"we are alone\" case");
  // The queues go on in step, as far as the fullest one has room; the hub's
  // next packet takes them further.
  int32 end = R;
  for (size_t i = 0; i < sPlayerCount; ++i) {
    if (!is_other_player_with_queue(i))
      continue;
    const WritableTickBasedActionQueue* queue = sNetworkPlayers[i].mQueue;
    // With R at 60 and a queue at 50 that has room for 6, end becomes 56. The difference is taken
    // in 64 bits so that it cannot overflow.
    if (queue->getWriteTick() < end && int64(end) - queue->getWriteTick() > queue->availableCapacity())
      end = queue->getWriteTick() + queue->availableCapacity();
  }
  for (size_t i = 0; i < sPlayerCount; ++i) {
    if (!is_other_player_with_queue(i))
      continue;
    WritableTickBasedActionQueue* queue = sNetworkPlayers[i].mQueue;
    // A queue already at or past end gets nothing. During the pregame that is the case for the
    // queues, which begin at the first real tick, and just sSmallestUnreceivedTick moves on.
    while (queue->getWriteTick() < end) {
      spokeLog(logDumpLevel, "enqueued NET_DEAD_ACTION_FLAG for player %d tick %d", int(i), queue->getWriteTick());
      queue->enqueue(NET_DEAD_ACTION_FLAG);
    }
  }
  // Never backwards: the queues already hold every tick below the old value.
  if (end > sSmallestUnreceivedTick)
    sSmallestUnreceivedTick = end;
  spokeLog(logDumpLevel, "sSmallestUnreceivedTick is now %d", sSmallestUnreceivedTick);
}

int32 StarSpoke::spoke_net_time()
{
  State& s = *mState;
  // Without timing adjustment in the preferences or a full measuring window, no delay is
  // subtracted.
  const int32 delay =
      (sSpokePreferences.mAdjustTiming && s.sTimingMeasurementValid.load()) ? s.sLocalDelay.load() : 0;
  if (delay != s.sPreviousNetTimeDelay) {
    logDump("local delay is now %d", delay);
    s.sPreviousNetTimeDelay = delay;
  }
  // With the outgoing write tick at 200 and a delay of 4 the net time is 196. Once the hub is lost
  // nothing has to travel, and the local queue's write tick counts undiminished.
  if (s.sConnectedToHub.load())
    return s.sOutgoingFlagsWriteTick.load(std::memory_order_acquire) - delay;
  vassert_msg(s.sLocalPlayerIndex < s.sPlayerCount, "Assertion failed: inIndex < sNetworkPlayers.size()");
  return s.sLocalQueueWriteTick.load(std::memory_order_acquire);
}

void StarSpoke::spoke_distribute_lossy(int16 type, const uint8* data, uint16 length, bool deliver_locally)
{
  State& s = *mState;
  // One bit for each player index: players 0 and 2 give 1 + 4 = 5. Players without a queue or no
  // longer connected are left out.
  uint32 destinations = 0;
  for (size_t i = 0; i < s.sPlayerCount; ++i) {
    const SpokeNetworkPlayer& player = s.sNetworkPlayers[i];
    if (!player.mZombie && player.mConnected.load() && (i != s.sLocalPlayerIndex || deliver_locally))
      destinations |= uint32(1) << i;
  }
  s.queue_lossy_data(type, destinations, data, length);
}

void StarSpoke::State::queue_lossy_data(int16 type, uint32 destinations, const uint8* data, uint16 length)
{
  // Both rings are checked before either is written, so a chunk is queued whole or not at all.
  if (sOutgoingLossyByteStreamData.getRemainingSpace() < length) {
    spokeLog(logDebugLevel,
             "spoke has insufficient buffer space for %hu bytes of outgoing lossy streaming type %hd; discarded",
             length, type);
  } else if (sOutgoingLossyByteStreamDescriptors.getRemainingSpace() == 0) {
    spokeLog(logDebugLevel,
             "spoke has exhausted descriptor buffer space; discarding %hu bytes of outgoing lossy streaming type %hd",
             length, type);
  } else {
    spokeLog(logDumpLevel, "spoke application decided to send %d bytes of lossy streaming type %d destined for players 0x%x",
             int(length), int(type), destinations);
    // The bytes go in before the descriptor, because the sending side looks at the descriptors
    // first and must find the data of any it sees.
    sOutgoingLossyByteStreamData.append(data, length);
    SpokeLossyByteStreamChunkDescriptor descriptor = {length, type, destinations};
    sOutgoingLossyByteStreamDescriptors.enqueue(descriptor);
  }
}
