// The star's hub: it learns each spoke's address from its identification,
// collects every player's flags tick by tick, relays complete ticks to the
// spokes that have not acknowledged them, relays lossy data, declares silent
// players net-dead and asks far-off spokes to shift their timing.
//
// Everything here runs holding the host's lock: the hub task, the packet
// handler on the receive thread, the local spoke's hand-over.  Nothing is
// allocated once a level runs: the queues, the frame and the buffers are
// made at the start, and an identification adds one entry to the address map.
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "AStream.h"
#include "CircularByteBuffer.h"
#include "CircularQueue.h"
#include "Logging.h"
#include "WindowedNthElementFinder.h"
#include "csalerts.h"
#include "network_star.h"

namespace {

// Players are bits of a 32-bit mask.
const size_t kMaximumHubPlayers = 32;
// No acknowledged tick gets as high as this, so while a player is connected hub_check_done cannot
// end the hub until hub_stop puts a real tick in its place.
const int32 kNoPostGameTick = 2147483647;
// A timing request travels as one signed byte.
const int32 kLargestTimingAdjustment = 127;

// Every hub line comes from a timer thread or the receive thread.
#define hubLog(level, ...) \
  current_logger()->log_message_off_main_thread(logDomain, (level), CS_FILE, __LINE__, __VA_ARGS__)

// Our own invariants, with the texts the log shows for them.
#define hub_check(expr, text) ((expr) ? (void)0 : assertion_failure(CS_FILE, __LINE__, (text)))

// One player's state as the hub sees it. Slots are indexed by player number and exist for
// unconnected players too, so an index means the same here, in mFlagsQueues and in the bit masks.
struct HubNetworkPlayer {
  IPaddress mAddress;
  bool mIdentified;
  bool mConnected;
  // A value of mNetworkTicker, not a game tick; hub_tick measures the player's silence from it.
  int32 mLastNetworkTickHeard;
  // The player has acknowledged every tick below this one. It moves only forward, and
  // build_packet_for starts the relayed flags from it.
  int32 mSmallestUnacknowledgedTick;
  // The arrival window before the start tick and the one from it on, both
  // sized at the start so that changing windows allocates nothing.
  WindowedNthElementFinder<int32> mPregameFinder;
  WindowedNthElementFinder<int32> mInGameFinder;
  // Picks the finder that arrival_finder() returns; measure_arrivals turns it on once and
  // hub_start turns it off again.
  bool mUsingInGameFinder;
  // The first of the player's ticks whose arrival has not been measured. It can run ahead of the
  // flags queue, because flags that found no room are measured as well.
  int32 mNextArrivalTick;
  // The shift being asked for, in ticks. Zero means that no request is outstanding, and only then
  // does measure_arrivals look for a new one.
  int32 mTimingAdjustment;
  // The smallest incomplete tick when the request was made. An acknowledgement beyond it ends the
  // request.
  int32 mTimingAdjustmentTick;
  // Starts one tick below the first unacknowledged tick, so a player that has not died causes no
  // net-dead message. For a player who was never connected the same value keeps its flags out of
  // every packet.
  int32 mNetDeadTick;

  WindowedNthElementFinder<int32>& arrival_finder() { return mUsingInGameFinder ? mInGameFinder : mPregameFinder; }
};

// Describes one chunk of relayed data whose bytes lie in mLossyData. Descriptors and bytes are
// queued and removed in the same order, and that order is the only link between them.
struct HubLossyByteStreamChunkDescriptor {
  uint16 mLength;
  int16 mType;
  uint32 mDestinations;
  uint8 mSender;
};

// Host first, then port, each in its network byte order.
struct address_less {
  // Copies host and port into six packed bytes before comparing, so padding in IPaddress cannot
  // make equal addresses look different as map keys.
  bool operator()(const IPaddress& a, const IPaddress& b) const
  {
    uint8 ka[6], kb[6];
    std::memcpy(ka, &a.host, 4);
    std::memcpy(ka + 4, &a.port, 2);
    std::memcpy(kb, &b.host, 4);
    std::memcpy(kb + 4, &b.port, 2);
    return std::memcmp(ka, kb, sizeof ka) < 0;
  }
};

// The map key of the local player, whose packets arrive in memory with an all-zero source address.
IPaddress zero_address()
{
  IPaddress address;
  std::memset(&address, 0, sizeof address);
  return address;
}

// Reads the port bytewise, so the result does not depend on the machine's byte order: bytes 0x10
// 0x01 give 4097.
uint16 port_number(const IPaddress& address)
{
  uint8 bytes[2];
  std::memcpy(bytes, &address.port, 2);
  return uint16((bytes[0] << 8) | bytes[1]);
}

// Limits a 64-bit difference of two ticks to the int32 range, since a plain conversion could turn
// a large lead into a lag.
int32 clamped_int32(int64 value)
{
  if (value > 2147483647)
    return 2147483647;
  if (value < -2147483647 - 1)
    return -2147483647 - 1;
  return int32(value);
}

} // namespace

// All of the hub's data and inner steps. Three ticks divide the work: ticks below mDisposition's
// read tick are finished, those from there to mSmallestIncompleteTick wait for acknowledgements,
// and those from there to its write tick wait for flags.
struct StarHub::State {
  explicit State(StarHost& h)
    : host(h), mDisposition(kStarQueueSlots), mLossyDescriptors(kStarLossyDescriptors),
      mLossyData(kStarLossyBytes)
  {
    std::memset(&mOutgoingFrame, 0, sizeof mOutgoingFrame);
    std::memset(&mLocalPacket, 0, sizeof mLocalPacket);
    std::memset(&mHandedPacket, 0, sizeof mHandedPacket);
  }

  StarHost& host;
  // Not owned by the hub. When it is null, packets for the local player are counted and then
  // dropped.
  StarSpoke* mLocalSpoke = nullptr;
  bool mStarted = false;

  std::vector<HubNetworkPlayer> mNetworkPlayers;
  std::vector<ConcreteTickBasedCircularQueue<uint32>> mFlagsQueues;
  // One mask per tick, used twice. First a set bit is a player whose flags are still missing; once
  // the mask reaches zero it is refilled, and a set bit is then a player who has yet to
  // acknowledge the tick.
  MutableElementsTickBasedCircularQueue<uint32> mDisposition;
  // Each tick below this has flags from every player it needs and may be relayed.
  int32 mSmallestIncompleteTick = 0;
  uint32 mConnectedPlayersBitmask = 0;
  std::map<IPaddress, size_t, address_less> mAddressToPlayerIndex;
  size_t mLocalPlayerIndex = 0;
  int32 mGameStartTick = 0;
  int32 mSmallestPostGameTick = kNoPostGameTick;
  // Counts calls of hub_tick and so measures real time; it is unrelated to the game ticks in the
  // queues.
  int32 mNetworkTicker = 0;
  int32 mLastNetworkTickSent = 0;
  // Compared with mSmallestIncompleteTick to decide on a regular send, while mLastNetworkTickSent
  // decides on a recovery send.
  int32 mSmallestIncompleteTickAtLastSend = 0;
  // Polled by a graceful stop without the lock.
  std::atomic<bool> mHubActive{false};

  CircularQueue<HubLossyByteStreamChunkDescriptor> mLossyDescriptors;
  CircularByteBuffer mLossyData;
  // Holds a chunk briefly on its way into mLossyData, and during hub_send_packets the chunk going
  // out, which build_packet_for reads for each destination.
  uint8 mScratchBuffer[kStarLossyBytes];

  DDPFrame mOutgoingFrame;
  DDPPacketBuffer mLocalPacket;
  bool mLocalPacketPending = false;
  // The copy the local spoke reads while the hub may build the next packet.
  DDPPacketBuffer mHandedPacket;
  // Set while hand_local_packet_over is in its loop, so that a nested call returns at once instead
  // of recursing.
  bool mHandingOver = false;
  uint32 mLocalPacketsHanded = 0;

  HubNetworkPlayer& player(size_t index)
  {
    hub_check(index < mNetworkPlayers.size(), "Assertion failed: inIndex < sNetworkPlayers.size()");
    return mNetworkPlayers[index];
  }
  ConcreteTickBasedCircularQueue<uint32>& flags_queue(size_t index)
  {
    hub_check(index < mFlagsQueues.size(), "Assertion failed: inIndex < sFlagsQueues.size()");
    return mFlagsQueues[index];
  }

  bool player_provided_flags_from_tick_to_tick(size_t inPlayerIndex, int32 inFirstNewTick, int32 inSmallestLaterTick);
  void player_acknowledged_up_to_tick(size_t inPlayerIndex, int32 inSmallestUnacknowledgedTick);
  void hub_check_done();
  void process_game_packet(AIStreamBE& stream, const IPaddress& source);
  void process_lossy_message(AIStreamBE& stream, size_t inSenderIndex);
  void process_identification(AIStreamBE& stream, const IPaddress& source);
  void measure_arrivals(size_t inSenderIndex, int32 inFirstTick, int32 inFlagCount);
  void hub_send_packets();
  void build_packet_for(size_t inDestination, bool inHaveChunk, const HubLossyByteStreamChunkDescriptor& inChunk);
  void make_player_netdead(size_t inPlayerIndex);
  void hand_local_packet_over();
};

StarHub::StarHub(StarHost& host) : mState(new State(host)) {}

StarHub::~StarHub() { delete mState; }

bool StarHub::hub_is_active() const { return mState->mHubActive.load(); }

// The pointer leads into the hub's own buffer, whose contents change with the next hand-over.
uint32 StarHub::hub_local_packets_handed(const DDPPacketBuffer** last) const
{
  if (last)
    *last = &mState->mHandedPacket;
  return mState->mLocalPacketsHanded;
}

// Puts every queue and counter on one common origin, kStarPregameTicks before the start tick: a
// start tick of 0 gives -90. The checks elsewhere compare read and write ticks between queues, so
// they must all begin at the same tick.
void StarHub::hub_start(int32 start_tick, size_t player_count, const IPaddress* const* player_addresses,
                        size_t local_player_index, StarSpoke* local_spoke)
{
  State& s = *mState;
  hub_check(local_player_index < player_count, "Assertion failed: inLocalPlayerIndex < inNumPlayers");
  hub_check(player_count <= kMaximumHubPlayers, "Assertion failed: inNumPlayers <= 32");

  s.mLocalSpoke = local_spoke;
  s.mLocalPlayerIndex = local_player_index;
  s.mSmallestPostGameTick = kNoPostGameTick;
  s.mGameStartTick = start_tick;
  s.mLocalPacketPending = false;
  s.mHandingOver = false;

  const int32 pregame_tick = start_tick - kStarPregameTicks;
  s.mNetworkPlayers.clear();
  s.mNetworkPlayers.resize(player_count);
  s.mFlagsQueues.clear();
  s.mFlagsQueues.reserve(player_count);
  for (size_t i = 0; i < player_count; ++i)
    s.mFlagsQueues.emplace_back(kStarQueueSlots);
  s.mAddressToPlayerIndex.clear();
  s.mConnectedPlayersBitmask = 0;
  s.mLossyDescriptors.reset();
  s.mLossyData.reset();

  for (size_t i = 0; i < player_count; ++i) {
    HubNetworkPlayer& p = s.mNetworkPlayers[i];
    p.mAddress = zero_address();
    p.mIdentified = false;
    if (!player_addresses[i]) {
      p.mConnected = false;
    } else {
      // The mask has one bit per player, which is why the count was checked against 32 above.
      s.mConnectedPlayersBitmask |= uint32(1) << i;
      p.mConnected = true;
      p.mAddress = *player_addresses[i];
      // The local player needs no identification: its given address is replaced by the zero
      // address and mapped right away. Remote players enter the map through
      // process_identification.
      if (i == local_player_index) {
        p.mAddress = zero_address();
        s.mAddressToPlayerIndex[p.mAddress] = i;
        p.mIdentified = true;
      }
    }
    p.mLastNetworkTickHeard = 0;
    p.mSmallestUnacknowledgedTick = pregame_tick;
    p.mNextArrivalTick = pregame_tick;
    // Sets the window sizes from the settings in force now; the later resets without an argument
    // only empty the windows.
    p.mPregameFinder.reset(uint32(sHubPreferences.mPregameWindowSize));
    p.mInGameFinder.reset(uint32(sHubPreferences.mInGameWindowSize));
    p.mUsingInGameFinder = false;
    p.mNetDeadTick = start_tick - kStarPregameTicks - 1;
    p.mTimingAdjustment = 0;
    p.mTimingAdjustmentTick = 0;
    s.mFlagsQueues[i].reset(pregame_tick);
  }

  s.mDisposition.reset(pregame_tick);
  s.mSmallestIncompleteTick = pregame_tick;
  s.mSmallestIncompleteTickAtLastSend = pregame_tick;
  s.mNetworkTicker = 0;
  s.mLastNetworkTickSent = 0;
  // Set before the task starts and after all queues are ready, since hub_received_packet drops
  // everything while it is false.
  s.mHubActive = true;
  s.mStarted = true;
  s.host.start_task(_star_hub_task);
}

// Marks the ticks from inFirstNewTick up to, but not including, inSmallestLaterTick as provided by
// the player, and returns whether a tick became complete. With players 0 and 1 connected, tick 100
// starts as mask 3; player 0's flags leave 2, player 1's leave 0, so mSmallestIncompleteTick
// becomes 101 and the mask goes back to 3 to await acknowledgements.
bool StarHub::State::player_provided_flags_from_tick_to_tick(size_t inPlayerIndex, int32 inFirstNewTick,
                                                             int32 inSmallestLaterTick)
{
  hubLog(logTraceLevel, "player_provided_flags_from_tick_to_tick(%d, %d, %d)", int(inPlayerIndex),
         int(inFirstNewTick), int(inSmallestLaterTick));
  bool advanced = false;

  // The first player to reach a tick creates its mask, so mDisposition extends as far as the
  // fastest player's flags.
  while (mDisposition.getWriteTick() < inSmallestLaterTick) {
    hubLog(logDumpLevel, "tick %d: enqueueing sPlayerDataDisposition %d", int(mDisposition.getWriteTick()),
           int(mConnectedPlayersBitmask));
    mDisposition.enqueue(mConnectedPlayersBitmask);
  }

  const uint32 bit = uint32(1) << inPlayerIndex;
  for (int32 i = inFirstNewTick; i < inSmallestLaterTick; ++i) {
    hubLog(logDumpLevel, "tick %d: sPlayerDataDisposition=%d", int(i), int(mDisposition[i]));
    // A player may provide a tick once. A cleared bit here would mean the flags queue and the
    // masks have drifted apart.
    hub_check(mDisposition[i] & bit,
              "Assertion failed: sPlayerDataDisposition[i] & (((uint32)1) << inPlayerIndex)");
    mDisposition[i] &= ~bit;
    if (mDisposition[i] == 0) {
      // Each player's flags arrive in tick order without gaps, so ticks must also become complete
      // in order.
      hub_check(mSmallestIncompleteTick == i, "Assertion failed: sSmallestIncompleteTick == i");
      mSmallestIncompleteTick = i + 1;
      advanced = true;
      // From now on the tick counts the players that still have to
      // acknowledge it.
      mDisposition[i] = mConnectedPlayersBitmask;
    }
  }
  return advanced;
}

// Takes the player's bit out of each tick it newly acknowledges and frees the ticks that nobody is
// waiting for any more. If tick 100 has mask 3, player 0 acknowledging up to 101 leaves 2; when
// player 1 does the same the mask is 0 and the tick leaves all queues. The caller must keep the
// tick at or below mSmallestIncompleteTick, since later masks still count missing flags.
void StarHub::State::player_acknowledged_up_to_tick(size_t inPlayerIndex, int32 inSmallestUnacknowledgedTick)
{
  hubLog(logTraceLevel, "player_acknowledged_up_to_tick(%d, %d)", int(inPlayerIndex),
         int(inSmallestUnacknowledgedTick));
  HubNetworkPlayer& p = player(inPlayerIndex);

  // A stale acknowledgement is not even a sign of life.
  if (inSmallestUnacknowledgedTick < p.mSmallestUnacknowledgedTick)
    return;

  // A repeated acknowledgement of the same tick gets this far and counts as a sign of life, though
  // the loop below then has nothing to do.
  p.mLastNetworkTickHeard = mNetworkTicker;

  const uint32 bit = uint32(1) << inPlayerIndex;
  for (int32 theTick = p.mSmallestUnacknowledgedTick; theTick < inSmallestUnacknowledgedTick; ++theTick) {
    hubLog(logDumpLevel, "tick %d: sPlayerDataDisposition=%d", int(theTick), int(mDisposition[theTick]));
    hub_check(mDisposition[theTick] & bit,
              "Assertion failed: sPlayerDataDisposition[theTick] & (((uint32)1) << inPlayerIndex)");
    mDisposition[theTick] &= ~bit;
    if (mDisposition[theTick] == 0) {
      // Players acknowledge ticks in order, so the tick that becomes free has to be the oldest one
      // held.
      hub_check(theTick == mDisposition.getReadTick(),
                "Assertion failed: theTick == sPlayerDataDisposition.getReadTick()");
      mDisposition.dequeue();
      // Everyone has the tick.
      for (ConcreteTickBasedCircularQueue<uint32>& queue : mFlagsQueues) {
        // The queue of an unconnected or net-dead player may have run empty, in which case it has
        // nothing to drop for this tick.
        if (queue.size() > 0) {
          hub_check(queue.getReadTick() == theTick, "Assertion failed: sFlagsQueues[i].getReadTick() == theTick");
          queue.dequeue();
        }
      }
    }
  }

  p.mSmallestUnacknowledgedTick = inSmallestUnacknowledgedTick;

  // The request's tick was still incomplete when the request was made, so the packets that relay
  // it were built later and carried the request. An acknowledgement beyond that tick therefore
  // proves that the spoke received one of them.
  if (p.mTimingAdjustment != 0 && inSmallestUnacknowledgedTick > p.mTimingAdjustmentTick) {
    // The spoke has seen the request; measure afresh.
    p.mTimingAdjustment = 0;
    p.arrival_finder().reset();
  }

  hub_check_done();
}

// Ends the hub when no connected player still has a tick before mSmallestPostGameTick to
// acknowledge. Players that are not connected are passed over, so the hub also ends when nobody is
// left.
void StarHub::State::hub_check_done()
{
  for (const HubNetworkPlayer& p : mNetworkPlayers) {
    if (p.mConnected && p.mSmallestUnacknowledgedTick < mSmallestPostGameTick)
      return;
  }
  mHubActive = false;
}

void StarHub::hub_received_packet(const DDPPacketBuffer& packet)
{
  State& s = *mState;
  if (!s.mHubActive)
    return;

  logContext("hub processing a received packet");

  // A negative size counts as zero, and the stream is further limited to the buffer, so the stated
  // size cannot lead the reads past the data.
  const size_t size = packet.datagram_size > 0 ? size_t(packet.datagram_size) : 0;
  AIStreamBE stream(packet.data, size < sizeof packet.data ? size : sizeof packet.data);
  try {
    uint32 magic;
    stream >> magic;
    switch (magic) {
    case kSpokeToHubGameDataPacketV1Magic:
      s.process_game_packet(stream, packet.source_address);
      break;
    case kSpokeToHubIdentification:
      s.process_identification(stream, packet.source_address);
      break;
    default:
      break;
    }
  } catch (const AStream::failure&) {
    // The rest of the datagram is dropped.
  }

  // Stands outside the try block so that a packet made for the local spoke is handed over even if
  // the rest of the datagram failed to decode.
  s.hand_local_packet_over();
}

// Reads the acknowledged tick, the message list, then a first tick followed by one flag word per
// tick. A datagram may end after the acknowledgement or after the messages. The order matters:
// acknowledgements free queue slots before the new flags are stored, and arrivals are measured
// before a send, so a new timing request goes out in that same round.
void StarHub::State::process_game_packet(AIStreamBE& stream, const IPaddress& source)
{
  const auto found = mAddressToPlayerIndex.find(source);
  if (found == mAddressToPlayerIndex.end()) {
    // A known host at another port is worth a line: a spoke behind a
    // translating router, or someone else on that machine.
    for (size_t i = 0; i < mNetworkPlayers.size(); ++i) {
      const HubNetworkPlayer& p = mNetworkPlayers[i];
      if (p.mConnected && p.mIdentified && i != mLocalPlayerIndex && p.mAddress.host == source.host) {
        hubLog(logDebugLevel, "game packet for player %d from port %u; its port is %u", int(i),
               unsigned(port_number(source)), unsigned(port_number(p.mAddress)));
        break;
      }
    }
    return;
  }
  const size_t theSenderIndex = found->second;
  hub_check(theSenderIndex < mNetworkPlayers.size(), "Assertion failed: inIndex < sNetworkPlayers.size()");
  hub_check(mNetworkPlayers[theSenderIndex].mConnected,
            "Assertion failed: getNetworkPlayer(theSenderIndex).mConnected");

  int32 theSmallestUnacknowledgedTick;
  stream >> theSmallestUnacknowledgedTick;
  // Ticks from mSmallestIncompleteTick on use their mask for missing flags. Accepting an
  // acknowledgement for them would clear bits that have the other meaning, so the whole datagram
  // is dropped.
  if (theSmallestUnacknowledgedTick > mSmallestIncompleteTick) {
    hubLog(logNoteLevel, "received ack from player %d for tick %d; have only sent up to %d", int(theSenderIndex),
           int(theSmallestUnacknowledgedTick), int(mSmallestIncompleteTick));
    return;
  }
  player_acknowledged_up_to_tick(theSenderIndex, theSmallestUnacknowledgedTick);

  if (stream.remaining() == 0)
    return;

  for (;;) {
    uint16 theMessageType;
    stream >> theMessageType;
    if (theMessageType == kEndOfMessagesMessageType)
      break;
    if (theMessageType == kSpokeToHubLossyByteStreamMessageType) {
      process_lossy_message(stream, theSenderIndex);
    } else {
      // Unknown messages are skipped by their length, so the rest of the list can still be read.
      uint16 theLength;
      stream >> theLength;
      stream.ignore(theLength);
    }
  }

  if (stream.remaining() == 0)
    return;

  int32 theFirstTick;
  stream >> theFirstTick;
  // What is left must be whole 32-bit flag words.
  if (stream.remaining() % 4 != 0)
    return;
  const int32 theFlagCount = int32(stream.remaining() / 4);

  ConcreteTickBasedCircularQueue<uint32>& theQueue = flags_queue(theSenderIndex);
  const int32 theWriteTick = theQueue.getWriteTick();
  // A gap: flags the hub cannot place.
  if (theFirstTick > theWriteTick)
    return;
  // Counts the leading flags the hub already holds. With first tick 100, five flags and write tick
  // 103, three are known, twelve bytes are skipped, and the flags for 103 and 104 are new.
  const int64 theKnownCount = int64(theWriteTick) - int64(theFirstTick);
  // Fewer flags than the hub already has: nothing new, and nothing measured.
  if (theKnownCount > theFlagCount)
    return;
  stream.ignore(size_t(theKnownCount) * 4);

  const int32 theNewCount = theFlagCount - int32(theKnownCount);
  // Flags that do not fit are left out. They also stay unacknowledged, because build_packet_for
  // reports the queue's write tick back to the spoke.
  const int32 theTakenCount = theQueue.availableCapacity() < theNewCount ? theQueue.availableCapacity() : theNewCount;
  for (int32 i = 0; i < theTakenCount; ++i) {
    uint32 theFlags;
    stream >> theFlags;
    theQueue.enqueue(theFlags);
  }

  // The surplus that found no room is measured too: it tells when the
  // spoke's flags arrive, whether or not the hub could keep them.
  measure_arrivals(theSenderIndex, theFirstTick, theFlagCount);

  if (theTakenCount > 0) {
    const bool theTickCompleted =
        player_provided_flags_from_tick_to_tick(theSenderIndex, theWriteTick, theWriteTick + theTakenCount);
    // Sends once enough ticks have become complete since the last round. With the default send
    // period of 1, every datagram that completes a tick leads to a round.
    if (theTickCompleted && mSmallestIncompleteTick - mSmallestIncompleteTickAtLastSend >= sHubPreferences.mSendPeriod)
      hub_send_packets();
  }
}

// Queues one chunk for relaying. A chunk that finds no room is skipped by its length rather than
// failing, so the messages and flags after it are still read.
void StarHub::State::process_lossy_message(AIStreamBE& stream, size_t inSenderIndex)
{
  hub_check(inSenderIndex < mNetworkPlayers.size(),
            "Assertion failed: inSenderIndex >= 0 && inSenderIndex < static_cast<int>(sNetworkPlayers.size())");
  uint16 theMessageLength;
  int16 theType;
  uint32 theDestinations;
  stream >> theMessageLength;
  // The length counts the type and destinations: a shorter one cannot be
  // decoded, and whatever follows it is not trusted.
  if (theMessageLength < 6)
    throw AStream::failure("lossy chunk length below its fixed fields");
  stream >> theType >> theDestinations;

  HubLossyByteStreamChunkDescriptor theDescriptor;
  // Leaves the data bytes alone: a message length of 26 is 2 bytes of type, 4 of destinations and
  // 20 of data.
  theDescriptor.mLength = uint16(theMessageLength - 6);
  theDescriptor.mType = theType;
  theDescriptor.mDestinations = theDestinations;
  theDescriptor.mSender = uint8(inSenderIndex);
  hubLog(logDumpLevel, "got %d bytes of lossy stream type %d from player %d for destinations 0x%x",
         int(theDescriptor.mLength), int(theType), int(inSenderIndex), unsigned(theDestinations));

  if (mLossyDescriptors.getRemainingSpace() == 0) {
    hubLog(logDebugLevel,
           "no descriptor space remains; discarding (%uh) bytes of lossy streaming data of distribution type %hd "
           "from player %hu destined for 0x%lx",
           unsigned(theDescriptor.mLength), theType, uint16(inSenderIndex), (unsigned long)theDestinations);
    stream.ignore(theDescriptor.mLength);
    return;
  }
  if (mLossyData.getRemainingSpace() < theDescriptor.mLength) {
    hubLog(logDebugLevel,
           "insufficient buffer space for %uh bytes of lossy streaming data of distribution type %hd from player "
           "%hu destined for 0x%lx; discarded",
           unsigned(theDescriptor.mLength), theType, uint16(inSenderIndex), (unsigned long)theDestinations);
    stream.ignore(theDescriptor.mLength);
    return;
  }
  // An empty chunk would use up a descriptor and a send round for nothing.
  if (theDescriptor.mLength == 0)
    return;

  hub_check(theDescriptor.mLength <= sizeof(mScratchBuffer),
            "Assertion failed: theDescriptor.mLength <= sizeof(sScratchBuffer)");
  // Reads the bytes before either queue changes, so a datagram that ends too soon leaves
  // descriptors and data in step.
  stream.read_bytes(mScratchBuffer, theDescriptor.mLength);
  mLossyData.append(mScratchBuffer, theDescriptor.mLength);
  mLossyDescriptors.enqueue(theDescriptor);
}

// Records how far the sender's flags run ahead of or behind the local player's, and makes a timing
// request from a full window. If the local player's next tick is 110 and the sender's ticks 107
// and 108 arrive, the offsets are -3 and -2. The local player is compared with itself, gets zero
// offsets and so is not asked to adjust.
void StarHub::State::measure_arrivals(size_t inSenderIndex, int32 inFirstTick, int32 inFlagCount)
{
  HubNetworkPlayer& sender = player(inSenderIndex);
  HubNetworkPlayer& local = player(mLocalPlayerIndex);

  // Every tick of the datagram that has not been measured yet; at most the
  // datagram's flag count, and summed wide so that no tick near the top of
  // the range wraps.
  const int64 theEndTick = int64(inFirstTick) + int64(inFlagCount);
  for (int32 measured = 0; measured < inFlagCount && int64(sender.mNextArrivalTick) < theEndTick; ++measured) {
    const int32 theArrivalOffset = clamped_int32(int64(sender.mNextArrivalTick) - int64(local.mNextArrivalTick));
    hubLog(logDumpLevel, "player %d's arrivalOffset is %d", int(inSenderIndex), int(theArrivalOffset));
    sender.arrival_finder().insert(theArrivalOffset);
    sender.mNextArrivalTick += 1;
  }

  // Changes to the in-game finder once the sender's ticks reach the start tick. The size test is
  // false after the change, so the new window is not emptied on every datagram; with equal sizes
  // the first finder simply stays in use.
  if (sender.mNextArrivalTick >= mGameStartTick &&
      sender.arrival_finder().window_size() != uint32(sHubPreferences.mInGameWindowSize)) {
    sender.mInGameFinder.reset();
    sender.mUsingInGameFinder = true;
  }

  if (sender.mTimingAdjustment == 0 && sender.arrival_finder().window_full()) {
    const int32 n = sender.mNextArrivalTick < mGameStartTick ? sHubPreferences.mPregameNthElement
                                                             : sHubPreferences.mInGameNthElement;
    // Takes a ranked value from the sorted window instead of an average, so a few extreme offsets
    // do not decide the shift. A result of zero leaves no request, and the next datagram tries
    // again.
    sender.mTimingAdjustment = sender.arrival_finder().nth_smallest_element(uint32(n));
    if (sender.mTimingAdjustment != 0) {
      sender.mTimingAdjustmentTick = mSmallestIncompleteTick;
      hubLog(logTraceLevel, "tick %d: asking player %d to adjust timing by %d", int(mSmallestIncompleteTick),
             int(inSenderIndex), int(sender.mTimingAdjustment));
    }
  }
}

// Ties a remote player's index to the address its datagrams come from, after which
// process_game_packet accepts them. The host must match the one given at the start, and the first
// accepted identification stands: repeats are ignored.
void StarHub::State::process_identification(AIStreamBE& stream, const IPaddress& source)
{
  hubLog(logTraceLevel, "handling identification packet");
  int16 theIndex;
  stream >> theIndex;
  if (theIndex < 0 || size_t(theIndex) >= mNetworkPlayers.size())
    return;
  HubNetworkPlayer& p = mNetworkPlayers[size_t(theIndex)];
  if (!p.mConnected || p.mIdentified)
    return;
  if (p.mAddress.host != source.host)
    return;
  // The topology's port, when it has one, is where the player's game
  // datagrams come from.
  if (p.mAddress.port != 0 && p.mAddress.port != source.port) {
    hubLog(logNoteLevel, "identification for player %d from port %u; its port is %u", int(theIndex),
           unsigned(port_number(source)), unsigned(port_number(p.mAddress)));
    return;
  }
  // The map key and mAddress are the same address, which make_player_netdead relies on to erase
  // the entry.
  mAddressToPlayerIndex[source] = size_t(theIndex);
  p.mIdentified = true;
  p.mAddress = source;
}

// Builds one packet for each connected and identified player, with at most one lossy chunk per
// round. The chunk is copied out once and removed after the loop, so all its destinations get it
// from the same round.
void StarHub::State::hub_send_packets()
{
  HubLossyByteStreamChunkDescriptor theDescriptor = {0, 0, 0, 0};
  const bool haveChunk = mLossyDescriptors.getCountOfElements() > 0;
  if (haveChunk) {
    theDescriptor = mLossyDescriptors.peek();
    hub_check(theDescriptor.mLength <= sizeof(mScratchBuffer),
              "Assertion failed: theDescriptor.mLength <= sizeof(sScratchBuffer)");
    mLossyData.copy_out(mScratchBuffer, theDescriptor.mLength);
  }

  for (size_t i = 0; i < mNetworkPlayers.size(); ++i) {
    const HubNetworkPlayer& p = mNetworkPlayers[i];
    if (!p.mConnected || !p.mIdentified)
      continue;
    // Caught per player, so a packet that cannot be built does not keep the others from getting
    // theirs.
    try {
      build_packet_for(i, haveChunk, theDescriptor);
    } catch (const AStream::failure&) {
      hubLog(logWarningLevel, "Caught exception while constructing/sending outgoing packet");
    }
  }

  mLastNetworkTickSent = mNetworkTicker;
  mSmallestIncompleteTickAtLastSend = mSmallestIncompleteTick;

  // Each chunk goes out in one round, to whoever could then be reached.
  if (haveChunk) {
    // Both removals belong together; dropping only one would pair later descriptors with the wrong
    // bytes.
    mLossyData.dequeue(theDescriptor.mLength);
    mLossyDescriptors.dequeue();
  }
}

// Writes the acknowledgement, the messages and then all flags the destination has not
// acknowledged. Nothing is marked as sent, so lost flags are repeated in later packets until the
// acknowledgement moves on.
void StarHub::State::build_packet_for(size_t inDestination, bool inHaveChunk,
                                      const HubLossyByteStreamChunkDescriptor& inChunk)
{
  const HubNetworkPlayer& destination = mNetworkPlayers[inDestination];
  AOStreamBE stream(mOutgoingFrame.data, sizeof mOutgoingFrame.data);

  // The write tick is the first tick the hub still wants from this player, so it acknowledges all
  // earlier ones.
  stream << kHubToSpokeGameDataPacketV1Magic << flags_queue(inDestination).getWriteTick();

  if (destination.mTimingAdjustment != 0) {
    int32 theAdjustment = destination.mTimingAdjustment;
    // Keeps the shift within the signed byte it travels in: -300 goes out as -127 instead of
    // wrapping.
    if (theAdjustment > kLargestTimingAdjustment)
      theAdjustment = kLargestTimingAdjustment;
    if (theAdjustment < -kLargestTimingAdjustment)
      theAdjustment = -kLargestTimingAdjustment;
    stream << kTimingAdjustmentMessageType << int8(theAdjustment);
  }

  for (size_t j = 0; j < mNetworkPlayers.size(); ++j) {
    // Repeats the news until the destination has acknowledged past the net-dead tick: a death at
    // 120 is sent while its smallest unacknowledged tick is 120 or less.
    if (mNetworkPlayers[j].mNetDeadTick >= destination.mSmallestUnacknowledgedTick)
      stream << kPlayerNetDeadMessageType << uint8(j) << uint32(mNetworkPlayers[j].mNetDeadTick);
  }

  if (inHaveChunk && (inChunk.mDestinations & (uint32(1) << inDestination))) {
    hubLog(logDumpLevel, "packet to player %d will contain %d bytes of lossy byte stream type %d from player %d",
           int(inDestination), int(inChunk.mLength), int(inChunk.mType), int(inChunk.mSender));
    // The added 3 counts the type's two bytes and the sender's one, so 20 bytes of data give a
    // length of 23.
    stream << kHubToSpokeLossyByteStreamMessageType << uint16(inChunk.mLength + 3) << inChunk.mType
           << inChunk.mSender;
    stream.write_bytes(mScratchBuffer, inChunk.mLength);
  }

  stream << kEndOfMessagesMessageType;

  // How far each player's flags go in this packet: none of the destination's
  // own, and a net-dead player's only before its net-dead tick.
  int32 theLimits[kMaximumHubPlayers];
  for (size_t l = 0; l < mNetworkPlayers.size(); ++l) {
    const HubNetworkPlayer& p = mNetworkPlayers[l];
    if (l == inDestination) {
      // One below the first tick of the loop, so none of the destination's own flags pass the
      // test.
      theLimits[l] = destination.mSmallestUnacknowledgedTick - 1;
    } else {
      theLimits[l] = mSmallestIncompleteTick;
      if (!p.mConnected && p.mNetDeadTick < theLimits[l])
        theLimits[l] = p.mNetDeadTick;
    }
  }

  bool wroteFirstTick = false;
  // Goes tick by tick and, within a tick, player by player. For destination 0 with ticks 100 to
  // 102 due, player 1 alive and player 2 net-dead at 101, it writes 100, then flags of 1 and 2 for
  // tick 100, then of player 1 for 101 and 102. The reader must know the net-dead ticks to split
  // the words, which is why those messages come first.
  for (int32 k = destination.mSmallestUnacknowledgedTick; k < mSmallestIncompleteTick; ++k) {
    for (size_t l = 0; l < mNetworkPlayers.size(); ++l) {
      if (k >= theLimits[l])
        continue;
      // The first tick is written just before the first flag word, so a packet without flags ends
      // at the end-of-messages tag.
      if (!wroteFirstTick) {
        stream << k;
        wroteFirstTick = true;
      }
      stream << flags_queue(l).peek(k);
    }
  }

  mOutgoingFrame.data_size = uint16(stream.tellp());
  // The local packet is only stored here. Calling the spoke now could re-enter the hub while
  // hub_send_packets is still going through the players.
  if (inDestination == mLocalPlayerIndex) {
    mLocalPacket.protocol_type = kPROTOCOL_TYPE;
    mLocalPacket.source_address = zero_address();
    mLocalPacket.datagram_size = int16(mOutgoingFrame.data_size);
    std::memcpy(mLocalPacket.data, mOutgoingFrame.data, mOutgoingFrame.data_size);
    mLocalPacketPending = true;
  } else {
    host.transmit(mOutgoingFrame, destination.mAddress);
  }
}

void StarHub::State::hand_local_packet_over()
{
  // The spoke may answer in memory from inside its handler; that nested
  // round leaves its packet pending, and this loop hands it over next.
  if (mHandingOver)
    return;
  mHandingOver = true;
  while (mLocalPacketPending) {
    // Cleared before the call, so a packet that the spoke's answer produces sets it again and the
    // loop goes round once more.
    mLocalPacketPending = false;
    std::memcpy(&mHandedPacket, &mLocalPacket, sizeof mHandedPacket);
    ++mLocalPacketsHanded;
    if (mLocalSpoke)
      mLocalSpoke->spoke_received_packet(mHandedPacket);
  }
  mHandingOver = false;
}

// Takes a player out of everything the hub waits for. The mask must lose the player's bit first,
// because ticks completed below are refilled from it and would otherwise wait for this player's
// acknowledgement.
void StarHub::State::make_player_netdead(size_t inPlayerIndex)
{
  logContext("making player %d netdead", int(inPlayerIndex));
  HubNetworkPlayer& p = mNetworkPlayers[inPlayerIndex];
  p.mNetDeadTick = mSmallestIncompleteTick;
  mConnectedPlayersBitmask &= ~(uint32(1) << inPlayerIndex);
  p.mConnected = false;
  // Only identified players have an entry in the map.
  if (p.mIdentified)
    mAddressToPlayerIndex.erase(p.mAddress);

  // No tick waits for the player's flags or its acknowledgement any more.
  const int32 theNetDeadTick = mSmallestIncompleteTick;
  player_provided_flags_from_tick_to_tick(inPlayerIndex, flags_queue(inPlayerIndex).getWriteTick(),
                                          mDisposition.getWriteTick());
  player_acknowledged_up_to_tick(inPlayerIndex, theNetDeadTick);
}

// Looks for silent players, then sends if someone died or the hub has been quiet too long. Regular
// sends happen as flags arrive; this one repeats data when packets were lost and no tick can be
// completed.
bool StarHub::hub_tick()
{
  State& s = *mState;
  s.mNetworkTicker += 1;
  logContext("performing hub_tick %d", int(s.mNetworkTicker));

  bool someoneDied = false;
  for (size_t i = 0; i < s.mNetworkPlayers.size(); ++i) {
    HubNetworkPlayer& p = s.mNetworkPlayers[i];
    // The limit depends on what the player itself has acknowledged, so one still in the pregame
    // keeps the pregame limit. With the default of 90 in the game, it is declared net-dead when 91
    // hub ticks have passed, about 3 seconds at 33 ms each.
    const int32 theThreshold = p.mSmallestUnacknowledgedTick < s.mGameStartTick
                                   ? sHubPreferences.mPregameTicksBeforeNetDeath
                                   : sHubPreferences.mInGameTicksBeforeNetDeath;
    if (p.mConnected && s.mNetworkTicker - p.mLastNetworkTickHeard > theThreshold) {
      s.make_player_netdead(i);
      someoneDied = true;
    }
  }

  // A death is sent at once. Otherwise, with the default period of 15, a round goes out about 495
  // ms after the last one.
  if (someoneDied || (s.mNetworkTicker > s.mLastNetworkTickSent &&
                      s.mNetworkTicker - s.mLastNetworkTickSent >= sHubPreferences.mRecoverySendPeriod))
    s.hub_send_packets();

  s.hand_local_packet_over();
  return true;
}

// Ends the hub in order: make it inactive, stop the task, join its thread, and then clear the
// player data. A graceful stop lets the game drain first, and the hub task must keep running
// meanwhile, since it resends lost packets and declares silent players net-dead.
void StarHub::hub_stop(bool graceful, int32 smallest_post_game_tick)
{
  State& s = *mState;
  if (!s.mStarted)
    return;

  if (graceful) {
    // The done test needs the lock; the wait must not hold it, since the
    // hub task and the receive thread go on draining meanwhile.
    bool checked = false;
    for (;;) {
      if (!checked && s.host.lock()) {
        s.mSmallestPostGameTick = smallest_post_game_tick;
        // Checks right away because the players may have acknowledged everything already, and no
        // further acknowledgement need come to trigger the test.
        s.hub_check_done();
        s.host.unlock();
        checked = true;
      }
      // Read without the lock, which is why the flag is atomic; the task or the receive thread
      // clears it through hub_check_done.
      if (checked && !s.mHubActive)
        break;
      s.host.wait_briefly();
    }
  } else {
    while (!s.host.lock())
      s.host.wait_briefly();
    s.mHubActive = false;
    s.host.unlock();
  }

  while (!s.host.lock())
    s.host.wait_briefly();
  s.host.stop_task(_star_hub_task);
  s.host.unlock();
  // Comes after the unlock, because a task waiting for the lock could not finish while this thread
  // held it and waited for the task.
  s.host.purge_finished_tasks();

  // Cleared after the join, so no hub_tick is still going through the players.
  s.mNetworkPlayers.clear();
  s.mFlagsQueues.clear();
  s.mAddressToPlayerIndex.clear();
  s.mLocalPacketPending = false;
  // Makes a second stop return at once.
  s.mStarted = false;
}
