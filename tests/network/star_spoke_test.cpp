// The star's spoke driven tick by tick and packet by packet through a fake
// host, without threads: identification until the hub answers, the pregame
// queue, giving up and going on alone, timing requests, net-dead players,
// lossy data both ways, the net time, and hostile datagrams.  Packets the
// spoke sends are pinned by bytes and read back by the independent struct
// decoder beside this file.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Logging.h"
#include "datagram_bytes.h"
#include "log_capture.h"
#include "network_star.h"

namespace {

struct delivered_chunk {
  byte_list data;
  int16 type;
  uint8 sender;
};

struct sent_datagram {
  byte_list bytes;
  IPaddress address;
};

class FakeStarHost : public StarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    sent.push_back({byte_list(frame.data, frame.data + frame.data_size), address});
  }
  uint32 read_local_flags() override { return 0xA0000000u + reads++; }
  void start_task(star_task_kind task) override
  {
    EXPECT_EQ(task, _star_spoke_task);
    ++task_starts;
    task_running = true;
  }
  void stop_task(star_task_kind task) override
  {
    EXPECT_EQ(task, _star_spoke_task);
    EXPECT_TRUE(task_running);
    task_running = false;
    events.push_back("stop_task");
  }
  void purge_finished_tasks() override
  {
    EXPECT_FALSE(locked) << "tasks are joined without the lock";
    events.push_back("purge");
  }
  bool lock() override
  {
    events.push_back(lock_works ? "lock" : "lock failed");
    if (lock_works)
      locked = true;
    return lock_works;
  }
  void unlock() override
  {
    EXPECT_TRUE(locked);
    locked = false;
    events.push_back("unlock");
  }
  void wait_briefly() override {}
  void mark_player_net_dead_in_topology(size_t player_index) override { net_dead_marks.push_back(player_index); }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender) override
  {
    delivered.push_back({byte_list(data, data + length), type, sender});
  }

  std::vector<sent_datagram> sent;
  uint32 reads = 0;
  int task_starts = 0;
  bool task_running = false;
  bool lock_works = true;
  bool locked = false;
  std::vector<std::string> events;
  std::vector<size_t> net_dead_marks;
  std::vector<delivered_chunk> delivered;
};

// A hub datagram written field by field.
class HubPacket {
public:
  explicit HubPacket(int32 ack, uint32 magic = kHubToSpokeGameDataPacketV1Magic)
  {
    u32(magic);
    i32(ack);
  }
  HubPacket& ta(int8 adjustment)
  {
    u16(kTimingAdjustmentMessageType);
    bytes.push_back(uint8(adjustment));
    return *this;
  }
  HubPacket& nd(uint8 player, int32 tick)
  {
    u16(kPlayerNetDeadMessageType);
    bytes.push_back(player);
    i32(tick);
    return *this;
  }
  HubPacket& hl(int16 type, uint8 sender, const byte_list& data)
  {
    return hl_with_length(type, sender, data, uint16(data.size() + 3));
  }
  HubPacket& hl_with_length(int16 type, uint8 sender, const byte_list& data, uint16 length)
  {
    u16(kHubToSpokeLossyByteStreamMessageType);
    u16(length);
    u16(uint16(type));
    bytes.push_back(sender);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  HubPacket& other(uint16 tag, const byte_list& data)
  {
    u16(tag);
    u16(uint16(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  HubPacket& em()
  {
    u16(kEndOfMessagesMessageType);
    return *this;
  }
  HubPacket& flags(int32 first, const std::vector<uint32>& words)
  {
    i32(first);
    for (uint32 w : words)
      u32(w);
    return *this;
  }
  HubPacket& raw(const byte_list& more)
  {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }

  byte_list bytes;

private:
  void u16(uint16 v)
  {
    bytes.push_back(uint8(v >> 8));
    bytes.push_back(uint8(v));
  }
  void u32(uint32 v)
  {
    u16(uint16(v >> 16));
    u16(uint16(v));
  }
  void i32(int32 v) { u32(uint32(v)); }
};

const uint32 kHubHost = htonl(0x7F000002);
const uint16 kHubPort = htons(4226);

IPaddress address_of(uint32 host, uint16 port)
{
  IPaddress a;
  a.host = host;
  a.port = port;
  return a;
}

// The big-endian bytes of the words, for pinning.
byte_list be_words(const std::vector<uint32>& words)
{
  byte_list out;
  for (uint32 w : words)
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(uint8(w >> shift));
  return out;
}

byte_list concat(std::initializer_list<byte_list> parts)
{
  byte_list out;
  for (const byte_list& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

uint32 tick_word(int32 tick) { return uint32(tick); }

// One spoke over the fake host with its players' queues standing in for the
// game's action queues.
class StarSpokeTest : public testing::Test {
protected:
  static const int32 kStart = 1000;
  static const int32 kPregameFirst = kStart - kStarPregameTicks;

  void SetUp() override { sSpokePreferences = kDefaultSpokePreferences; }
  void TearDown() override
  {
    if (started) {
      spoke.spoke_stop(true);
      started = false;
    }
    sSpokePreferences = kDefaultSpokePreferences;
  }

  // connected: one letter a player: 'c' connected, 'd' with a queue but not
  // connected, 'z' without a queue.
  void start(const std::string& players, size_t local, int32 queue_slots = 1024, int32 start_tick = kStart,
             StarHub* local_hub = nullptr)
  {
    if (started)
      spoke.spoke_stop(true);
    pregame_first = start_tick - kStarPregameTicks;
    reads_at_start = host.reads;
    queues.clear();
    queues.reserve(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
      queues.emplace_back(queue_slots);
      queues.back().reset(-12345); // spoke_start puts every queue at the start tick
    }
    std::vector<WritableTickBasedActionQueue*> pointers;
    bool connected[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
    for (size_t i = 0; i < players.size(); ++i) {
      pointers.push_back(players[i] == 'z' ? nullptr : &queues[i]);
      connected[i] = players[i] == 'c';
    }
    local_index = local;
    spoke.spoke_start(address_of(kHubHost, kHubPort), start_tick, players.size(), pointers.data(), connected, local,
                      local_hub);
    started = true;
  }

  void tick(int count = 1)
  {
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(spoke.spoke_tick());
  }

  void receive(const byte_list& bytes, IPaddress from = address_of(kHubHost, kHubPort))
  {
    DDPPacketBuffer packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.protocol_type = kPROTOCOL_TYPE;
    packet.source_address = from;
    packet.datagram_size = int16(bytes.size());
    if (!bytes.empty())
      std::memcpy(packet.data, bytes.data(), bytes.size());
    spoke.spoke_received_packet(packet);
  }
  void receive(const HubPacket& packet) { receive(packet.bytes); }

  // The hub answers once: the spoke then sends game packets.
  void hear_from_hub() { receive(HubPacket(pregame_first).em()); }

  // Local flags, each acknowledged by the hub as soon as it is sent.
  void produce_acknowledged(int count)
  {
    for (int i = 0; i < count; ++i) {
      tick();
      receive(HubPacket(pregame_first + int32(host.reads - reads_at_start)).em());
    }
  }

  const sent_datagram& last_sent()
  {
    EXPECT_FALSE(host.sent.empty());
    static sent_datagram none;
    return host.sent.empty() ? none : host.sent.back();
  }

  // The spoke's acknowledgement in its last game packet.
  int32 last_ack()
  {
    const byte_list& b = last_sent().bytes;
    if (b.size() < 8)
      return INT32_MIN;
    return int32(uint32(b[4]) << 24 | uint32(b[5]) << 16 | uint32(b[6]) << 8 | uint32(b[7]));
  }

  // A packet now, however the spoke stands: a recovery send.
  void force_send()
  {
    const size_t before = host.sent.size();
    for (int i = 0; i < sSpokePreferences.mRecoverySendPeriod && host.sent.size() == before; ++i)
      tick();
  }

  std::vector<uint32> held(size_t player) const
  {
    std::vector<uint32> words;
    for (int32 t = queues[player].getReadTick(); t < queues[player].getWriteTick(); ++t)
      words.push_back(queues[player].peek(t));
    return words;
  }

  FakeStarHost host;
  StarSpoke spoke{host};
  std::vector<ConcreteTickBasedCircularQueue<uint32>> queues;
  size_t local_index = 0;
  int32 pregame_first = kPregameFirst;
  uint32 reads_at_start = 0;
  bool started = false;
};

const int32 StarSpokeTest::kStart;
const int32 StarSpokeTest::kPregameFirst;

std::string unpack_with_struct(const char* kind, const byte_list& bytes)
{
  std::vector<std::string> answers = run_struct_script("star_struct.py", {std::string("unpack ") + kind + " " + hex_of(bytes)});
  return answers.empty() ? std::string("(no answer)") : answers[0];
}

} // namespace

TEST_F(StarSpokeTest, IdentifiesEveryThirtyTicksAndStopsSamplingWhenThePregameQueueIsFull)
{
  start("ccc", 1);
  EXPECT_EQ(host.task_starts, 1);
  std::vector<int> sent_on;
  for (int t = 1; t <= 100; ++t) {
    const size_t before = host.sent.size();
    tick();
    if (host.sent.size() != before)
      sent_on.push_back(t);
  }
  EXPECT_EQ(sent_on, (std::vector<int>{30, 60, 90}));
  const byte_list shid = {0x53, 0x48, 0x49, 0x44, 0x00, 0x01};
  for (const sent_datagram& d : host.sent) {
    EXPECT_EQ(d.bytes, shid);
    EXPECT_EQ(d.address.host, kHubHost);
    EXPECT_EQ(d.address.port, kHubPort);
  }
  EXPECT_EQ(unpack_with_struct("shid", host.sent[0].bytes), "1");
  // 15 pregame flags fill the outgoing queue; no more input is sampled.
  EXPECT_EQ(host.reads, 15u);
  // Nothing reached the game's queues in the pregame.
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(queues[p].getWriteTick(), kStart) << p;
    EXPECT_EQ(queues[p].getReadTick(), kStart) << p;
  }
  EXPECT_EQ(spoke.spoke_net_time(), kPregameFirst + 15);
}

TEST_F(StarSpokeTest, GameAndLastPacketsArePinnedByBytes)
{
  start("cc", 0);
  tick(3);  // three pregame flags
  hear_from_hub();
  tick();   // a fourth, and the packet with all four
  const byte_list expected = concat({be_words({kSpokeToHubGameDataPacketV1Magic, tick_word(kPregameFirst)}),
                                     {0x45, 0x4D},
                                     be_words({tick_word(kPregameFirst), 0xA0000000u, 0xA0000001u, 0xA0000002u,
                                               0xA0000003u})});
  ASSERT_EQ(hex_of(last_sent().bytes), hex_of(expected));
  EXPECT_EQ(unpack_with_struct("shg1", last_sent().bytes),
            "910 / 910 2684354560 2684354561 2684354562 2684354563");
  // The hub acknowledges all four: the last packet has nothing to carry.
  receive(HubPacket(kPregameFirst + 4).em());
  const size_t before = host.sent.size();
  spoke.spoke_stop(true);
  started = false;
  ASSERT_EQ(host.sent.size(), before + 1);
  const byte_list empty = concat({be_words({kSpokeToHubGameDataPacketV1Magic, tick_word(kPregameFirst)}), {0x45, 0x4D}});
  EXPECT_EQ(hex_of(last_sent().bytes), hex_of(empty));
  EXPECT_EQ(last_sent().bytes.size(), 10u);
  EXPECT_EQ(unpack_with_struct("shg1", last_sent().bytes), "910");
  EXPECT_EQ(host.events, (std::vector<std::string>{"lock", "stop_task", "unlock", "purge"}));
}

TEST_F(StarSpokeTest, SendsOnEveryFlagAndOtherwiseAfterTheRecoveryPeriod)
{
  start("cc", 0);
  hear_from_hub();
  tick();
  const size_t first = host.sent.size();
  EXPECT_EQ(first, 1u);
  // A request to skip 20 ticks: no flags, so only the recovery sends.
  receive(HubPacket(kPregameFirst).ta(20).em());
  std::vector<int> sent_on;
  for (int t = 1; t <= 20; ++t) {
    const size_t before = host.sent.size();
    tick();
    if (host.sent.size() != before)
      sent_on.push_back(t);
  }
  EXPECT_EQ(sent_on, (std::vector<int>{15}));  // 15 spoke ticks after the last send
}

TEST_F(StarSpokeTest, GivesUpOnTheHubAndGoesOnAloneWithNetDeadFlags)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  set_log_threshold(logDomain, logTraceLevel + 1);
  start("ccdz", 1);
  tick(2700);
  EXPECT_TRUE(host.net_dead_marks.empty());
  EXPECT_EQ(spoke.spoke_net_time(), kPregameFirst + 15);
  tick();
  // Every connected player, the local one included, is net-dead in the
  // topology; the player without a queue and the one gone already are not.
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{0, 1}));
  const std::vector<std::string> lines = log.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "while processing spoke_tick 2700");
  EXPECT_EQ(lines.back(), "  giving up on hub; disconnecting");

  // Alone: the local flags go straight into the local queue, everyone else
  // gets net-dead flags up to it, and the net time follows the local queue.
  const size_t sent_before = host.sent.size();
  tick(5);
  EXPECT_EQ(host.sent.size(), sent_before);
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 5);
  EXPECT_EQ(held(1).front(), 0xA0000000u + 15);
  for (size_t p : {size_t(0), size_t(2)}) {
    EXPECT_EQ(held(p), std::vector<uint32>(5, NET_DEAD_ACTION_FLAG)) << p;
  }
  EXPECT_EQ(queues[3].getWriteTick(), -12345);  // no queue of the spoke's
  EXPECT_EQ(spoke.spoke_net_time(), kStart + 5);
  // The hub, heard again, is not listened to.
  receive(HubPacket(kPregameFirst).ta(-3).em());
  tick();
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 6);
}

TEST_F(StarSpokeTest, GivingUpInGameUsesTheInGameThreshold)
{
  sSpokePreferences.mPregameTicksBeforeNetDeath = 40;
  sSpokePreferences.mInGameTicksBeforeNetDeath = 7;
  start("cc", 0);
  hear_from_hub();
  // Every pregame flag acknowledged: the oldest unacknowledged flag is in game.
  produce_acknowledged(kStarPregameTicks + 1);
  tick(7);
  EXPECT_TRUE(host.net_dead_marks.empty());
  tick();
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{0, 1}));
}

TEST_F(StarSpokeTest, TimingRequestsAreAppliedOncePerChangeOfTheRequestedValue)
{
  start("cc", 0);
  hear_from_hub();
  tick();
  receive(HubPacket(kPregameFirst + 1).em());  // keeps the outgoing queue empty
  ASSERT_EQ(host.reads, 1u);

  // +3: the next three ticks produce nothing.
  receive(HubPacket(kPregameFirst + 1).ta(3).em());
  tick(3);
  EXPECT_EQ(host.reads, 1u);
  tick();
  EXPECT_EQ(host.reads, 2u);
  // The same value again changes nothing.
  receive(HubPacket(kPregameFirst + 2).ta(3).em());
  tick();
  EXPECT_EQ(host.reads, 3u);
  // A packet without it forgets the request: the same value applies again.
  receive(HubPacket(kPregameFirst + 3).em());
  receive(HubPacket(kPregameFirst + 3).ta(3).em());
  tick(3);
  EXPECT_EQ(host.reads, 3u);
  tick();
  EXPECT_EQ(host.reads, 4u);

  // -2: the next tick produces three flags.
  receive(HubPacket(kPregameFirst + 4).ta(-2).em());
  tick();
  EXPECT_EQ(host.reads, 7u);
  tick();
  EXPECT_EQ(host.reads, 8u);
}

TEST_F(StarSpokeTest, ExtraFlagsThatFindNoRoomAreStillOwed)
{
  start("cc", 0);
  hear_from_hub();
  tick(13);  // 13 of the 15 pregame slots
  receive(HubPacket(kPregameFirst).ta(-4).em());
  tick();  // wants 5, room for 2
  EXPECT_EQ(host.reads, 15u);
  receive(HubPacket(kPregameFirst + 15).ta(-4).em());  // all acknowledged, same request
  tick();  // the 3 still owed and this tick's
  EXPECT_EQ(host.reads, 19u);
  tick();
  EXPECT_EQ(host.reads, 20u);
}

TEST_F(StarSpokeTest, NetDeadPlayerGetsNetDeadFlagsFromItsTickAndIsMarkedOnce)
{
  const int32 start_tick = 490;
  start("ccc", 0, 1024, start_tick);
  hear_from_hub();
  tick();
  // The first real ticks, then player 2 goes at tick 500.
  std::vector<uint32> words;
  for (int32 t = start_tick - kStarPregameTicks; t < 500; ++t) {
    words.push_back(0x10000000u + uint32(t));
    words.push_back(0x20000000u + uint32(t));
  }
  for (int32 t = 500; t < 510; ++t)
    words.push_back(0x10000000u + uint32(t));
  receive(HubPacket(start_tick - kStarPregameTicks).nd(2, 500).em().flags(start_tick - kStarPregameTicks, words));
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{2}));
  EXPECT_EQ(queues[1].getWriteTick(), 510);
  EXPECT_EQ(queues[2].getWriteTick(), 510);
  for (int32 t = start_tick; t < 510; ++t) {
    EXPECT_EQ(queues[1].peek(t), 0x10000000u + uint32(t)) << t;
    EXPECT_EQ(queues[2].peek(t), t < 500 ? 0x20000000u + uint32(t) : NET_DEAD_ACTION_FLAG) << t;
  }
  // The hub repeats the "ND" with the next ticks: marked only once.
  receive(HubPacket(start_tick - kStarPregameTicks).nd(2, 500).em().flags(510, {0x10000000u + 510}));
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{2}));
  EXPECT_EQ(queues[2].peek(510), NET_DEAD_ACTION_FLAG);
  force_send();
  EXPECT_EQ(last_ack(), 511);
}

TEST_F(StarSpokeTest, NetDeadForAPlayerIndexAtOrPastThePlayerCountIsIgnored)
{
  start("ccc", 0);
  hear_from_hub();
  for (uint8 index : {uint8(3), uint8(255)}) {
    receive(HubPacket(kPregameFirst).nd(index, kPregameFirst).em().flags(kPregameFirst, {1, 2}));
  }
  // Both other players were still read for the tick, twice the same tick.
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 1);
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst + 1, {3, 4}));
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 2);
  EXPECT_TRUE(host.net_dead_marks.empty());
}

TEST_F(StarSpokeTest, TheFirstRealTickIsTheFirstEnqueued)
{
  start("cdc", 0);
  hear_from_hub();
  std::vector<uint32> pregame;
  for (int32 t = kPregameFirst; t < kStart; ++t)
    pregame.push_back(0xB000u + uint32(t - kPregameFirst));
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst, pregame));
  // Pregame ticks only move the acknowledgement.
  EXPECT_EQ(queues[1].getWriteTick(), kStart);
  EXPECT_EQ(queues[2].getWriteTick(), kStart);
  force_send();
  EXPECT_EQ(last_ack(), kStart);
  receive(HubPacket(kPregameFirst).em().flags(kStart - 1, {0xB059, 0xB05A, 0xB05B}));
  EXPECT_EQ(held(2), (std::vector<uint32>{0xB05A, 0xB05B}));
  EXPECT_EQ(queues[2].getReadTick(), kStart);
  // The player gone before the start gets net-dead flags from the start on.
  EXPECT_EQ(held(1), std::vector<uint32>(2, NET_DEAD_ACTION_FLAG));
  // The local flags reach the local queue from the first real tick on.
  start("cc", 0);
  hear_from_hub();
  produce_acknowledged(kStarPregameTicks + 2);
  const uint32 first_real = 0xA0000000u + reads_at_start + kStarPregameTicks;
  EXPECT_EQ(held(0), (std::vector<uint32>{first_real, first_real + 1}));
}

TEST_F(StarSpokeTest, ReceivedFlagsStopAtTheRoomOfTheQueues)
{
  start("ccc", 0, 4);  // queues of 3 ticks
  hear_from_hub();
  // The pregame takes the room too: 3 ticks a packet.
  for (int32 t = kPregameFirst; t < kStart; t += 3)
    receive(HubPacket(kPregameFirst).em().flags(t, std::vector<uint32>(12, 0)));
  force_send();
  ASSERT_EQ(last_ack(), kStart);
  std::vector<uint32> words;
  for (uint32 i = 0; i < 10; ++i) {
    words.push_back(0x100 + i);
    words.push_back(0x200 + i);
  }
  receive(HubPacket(kPregameFirst).em().flags(kStart, words));
  EXPECT_EQ(held(1), (std::vector<uint32>{0x100, 0x101, 0x102}));
  EXPECT_EQ(held(2), (std::vector<uint32>{0x200, 0x201, 0x202}));
  queues[1].dequeue();
  queues[2].dequeue();
  receive(HubPacket(kPregameFirst).em().flags(kStart, words));
  EXPECT_EQ(held(1), (std::vector<uint32>{0x101, 0x102, 0x103}));
  force_send();
  EXPECT_EQ(last_ack(), kStart + 4);
}

TEST_F(StarSpokeTest, LatencyWindowGivesTheLocalDelayUnlessTimingIsNotAdjusted)
{
  sSpokePreferences.mTimingWindowSize = 4;
  sSpokePreferences.mTimingNthElement = 1;  // the second largest
  start("cc", 0);
  hear_from_hub();
  tick(10);  // outgoing write tick: first + 10
  const int32 write_tick = kPregameFirst + 10;
  EXPECT_EQ(spoke.spoke_net_time(), write_tick);
  // Latencies 10 - (t + 1) for t = 0..2: 9, 8, 7; the window is not full.
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst, {1, 2, 3}));
  EXPECT_EQ(spoke.spoke_net_time(), write_tick);
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst + 3, {4}));  // 6
  // {9, 8, 7, 6}: the second largest is 8.
  EXPECT_EQ(spoke.spoke_net_time(), write_tick - 8);
  sSpokePreferences.mAdjustTiming = false;
  EXPECT_EQ(spoke.spoke_net_time(), write_tick);
  sSpokePreferences.mAdjustTiming = true;
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst + 4, {5, 6}));  // 5, 4: {7, 6, 5, 4}
  EXPECT_EQ(spoke.spoke_net_time(), write_tick - 6);
}

TEST_F(StarSpokeTest, LossyDataFromTheHubIsDeliveredAndTruncatedAt1280Bytes)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  start("ccc", 0);
  hear_from_hub();
  byte_list small = {1, 2, 3, 4, 5};
  byte_list big(1300);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = uint8(i * 7);
  receive(HubPacket(kPregameFirst).hl(3, 2, small).em());
  set_log_threshold(logDomain, logDebugLevel + 1);
  receive(HubPacket(kPregameFirst).hl(1, 2, big).ta(2).em().flags(kPregameFirst, {7, 8}));
  ASSERT_EQ(host.delivered.size(), 2u);
  EXPECT_EQ(host.delivered[0].data, small);
  EXPECT_EQ(host.delivered[0].type, 3);
  EXPECT_EQ(host.delivered[0].sender, 2);
  EXPECT_EQ(host.delivered[1].data, byte_list(big.begin(), big.begin() + 1280));
  EXPECT_EQ(host.delivered[1].type, 1);
  // What follows the long chunk is still read.
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 1);
  const std::vector<std::string> lines = log.lines();
  bool found = false;
  for (const std::string& line : lines)
    found = found || line == "  received too many bytes (1300) of lossy streaming data type 1 from player 2; truncating";
  EXPECT_TRUE(found) << log.body();
  // An empty chunk is delivered empty.
  receive(HubPacket(kPregameFirst).hl(4, 1, {}).em());
  ASSERT_EQ(host.delivered.size(), 3u);
  EXPECT_TRUE(host.delivered[2].data.empty());
}

TEST_F(StarSpokeTest, LossyDataToTheHubGoesOneChunkAPacketToTheConnectedPlayers)
{
  start("cczcd", 1);
  hear_from_hub();
  const byte_list chunk = {0xDE, 0xAD, 0xBE};
  spoke.spoke_distribute_lossy(5, chunk.data(), uint16(chunk.size()), false);
  spoke.spoke_distribute_lossy(6, chunk.data(), 1, true);
  tick();
  const byte_list expected = concat({be_words({kSpokeToHubGameDataPacketV1Magic, tick_word(kPregameFirst)}),
                                     {0x53, 0x4C, 0x00, 0x09, 0x00, 0x05},
                                     be_words({0x00000009u}),
                                     chunk,
                                     {0x45, 0x4D},
                                     be_words({tick_word(kPregameFirst), 0xA0000000u})});
  ASSERT_EQ(hex_of(last_sent().bytes), hex_of(expected));
  EXPECT_EQ(unpack_with_struct("shg1", last_sent().bytes), "910 SL:5:0x9:deadbe / 910 2684354560");
  // The second chunk goes in the next packet even though no flag is new.
  receive(HubPacket(kPregameFirst + 1).ta(1).em());
  tick();
  EXPECT_EQ(unpack_with_struct("shg1", last_sent().bytes), "910 SL:6:0xb:de");
  EXPECT_EQ(host.reads, 1u);
  // Nothing queued any more: no packet until the recovery period.
  const size_t before = host.sent.size();
  tick();
  EXPECT_EQ(host.sent.size(), before + 1);  // the tick's own flag
}

TEST_F(StarSpokeTest, LossyDataWithoutRoomIsDiscarded)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  set_log_threshold(logDomain, logDebugLevel + 1);
  start("cc", 0);
  byte_list big(1281, 9);
  spoke.spoke_distribute_lossy(1, big.data(), uint16(big.size()), false);
  byte_list one = {1};
  for (int i = 0; i < 23; ++i)
    spoke.spoke_distribute_lossy(2, one.data(), 1, false);
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u) << log.body();
  EXPECT_EQ(lines[0], "spoke has insufficient buffer space for 1281 bytes of outgoing lossy streaming type 1; discarded");
  EXPECT_EQ(lines[1], "spoke has exhausted descriptor buffer space; discarding 1 bytes of outgoing lossy streaming type 2");
  // The 22 queued chunks go out one a packet.
  hear_from_hub();
  for (int i = 0; i < 23; ++i)
    tick();
  std::vector<std::string> cases;
  for (const sent_datagram& d : host.sent)
    cases.push_back("unpack shg1 " + hex_of(d.bytes));
  const std::vector<std::string> answers = run_struct_script("star_struct.py", cases);
  ASSERT_EQ(answers.size(), cases.size());
  int with_chunk = 0;
  for (const std::string& answer : answers)
    if (answer.find("SL:2:0x2:01") != std::string::npos)
      ++with_chunk;
  EXPECT_EQ(with_chunk, 22);
}

TEST_F(StarSpokeTest, WhenEveryoneElseIsGoneTheAcknowledgementsPaceTheGame)
{
  start("ccc", 0);
  hear_from_hub();
  produce_acknowledged(kStarPregameTicks + 2);  // every local flag up to the start + 2 acknowledged
  receive(HubPacket(kStart + 2).nd(1, kPregameFirst + 1).nd(2, kPregameFirst + 3).em());
  // Alone from the local read tick: both get net-dead flags up to it.
  for (size_t p : {size_t(1), size_t(2)}) {
    EXPECT_EQ(queues[p].getWriteTick(), kStart + 2) << p;
    EXPECT_EQ(held(p), std::vector<uint32>(2, NET_DEAD_ACTION_FLAG)) << p;
  }
  force_send();
  EXPECT_EQ(last_ack(), kStart + 2);
  // A player still connected keeps the spoke waiting for its flags.
  start("ccc", 0);
  hear_from_hub();
  produce_acknowledged(kStarPregameTicks + 2);
  receive(HubPacket(kStart + 2).nd(2, kPregameFirst + 3).em());
  EXPECT_EQ(queues[1].getWriteTick(), kStart);
  EXPECT_EQ(queues[2].getWriteTick(), kStart);
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst);
}

TEST_F(StarSpokeTest, StartPutsEveryQueueAtTheStartTickAndForgetsThePreviousLevel)
{
  start("cdcz", 0);
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(queues[p].getWriteTick(), kStart) << p;
    EXPECT_EQ(queues[p].getReadTick(), kStart) << p;
  }
  hear_from_hub();
  receive(HubPacket(kPregameFirst).ta(5).nd(2, kPregameFirst).em());
  // The next level: the player gone before it has a queue at the start tick too.
  start("cdcz", 0, 1024, 3000);
  for (size_t p = 0; p < 3; ++p)
    EXPECT_EQ(queues[p].getWriteTick(), 3000) << p;
  tick(30);
  EXPECT_EQ(host.sent.back().bytes, (byte_list{0x53, 0x48, 0x49, 0x44, 0x00, 0x00}));  // not heard yet
  receive(HubPacket(pregame_first + 15).em());
  tick();
  EXPECT_EQ(host.reads, 16u);  // no skip left over from the last level's request
  // Player 2 is connected again: its flags are read.
  receive(HubPacket(pregame_first).em().flags(pregame_first, {1}));
  force_send();
  EXPECT_EQ(last_ack(), pregame_first + 1);
}

TEST_F(StarSpokeTest, StopStillStopsAndJoinsTheTaskWhenTheLockCannotBeTaken)
{
  start("cc", 0);
  hear_from_hub();
  tick();
  host.lock_works = false;
  host.events.clear();
  const size_t before = host.sent.size();
  spoke.spoke_stop(true);
  started = false;
  EXPECT_EQ(host.events, (std::vector<std::string>{"lock failed", "stop_task", "purge"}));
  EXPECT_EQ(host.sent.size(), before);
  // Stopped: packets are not heard.
  receive(HubPacket(kPregameFirst).hl(1, 1, {1}).em());
  EXPECT_TRUE(host.delivered.empty());
}

TEST_F(StarSpokeTest, WithTheHubOnThisMachineNothingGoesThroughTheSocket)
{
  StarHub hub(host);
  start("cc", 0, 1024, kStart, &hub);
  tick(30);
  hear_from_hub();
  tick(3);
  spoke.spoke_stop(true);
  started = false;
  EXPECT_TRUE(host.sent.empty());
}

// Hostile and damaged datagrams.

TEST_F(StarSpokeTest, DatagramsFromAnythingButTheHubAreNotHeard)
{
  start("cc", 0);
  const IPaddress strangers[] = {address_of(htonl(0x7F000003), kHubPort), address_of(kHubHost, htons(4227)),
                                 address_of(0, 0)};
  for (const IPaddress& from : strangers) {
    receive(HubPacket(kPregameFirst).ta(3).em().flags(kPregameFirst, {1}).bytes, from);
  }
  tick(30);
  // Still identifying: nothing was heard.
  EXPECT_EQ(host.sent.back().bytes, (byte_list{0x53, 0x48, 0x49, 0x44, 0x00, 0x00}));
  EXPECT_EQ(host.reads, 15u);
  // Nor does word from them count against giving up.
  sSpokePreferences.mPregameTicksBeforeNetDeath = 40;
  tick(10);
  for (const IPaddress& from : strangers)
    receive(HubPacket(kPregameFirst).em().bytes, from);
  tick();
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{0, 1}));
}

TEST_F(StarSpokeTest, UnknownMagicEarlyAckAndEarlyFlagsAreDropped)
{
  LogCapture log;
  set_log_show_locations(logDomain, false);
  set_log_threshold(logDomain, logTraceLevel + 1);
  start("cc", 0);
  receive(HubPacket(kPregameFirst, kSpokeToHubGameDataPacketV1Magic).em());
  tick(30);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent.back().bytes.size(), 6u);  // an identification: not heard
  receive(HubPacket(kPregameFirst).em());         // heard at spoke tick 30
  sSpokePreferences.mPregameTicksBeforeNetDeath = 20;
  tick(10);
  // An early acknowledgement: neither a sign of life nor applied.
  receive(HubPacket(kPregameFirst + 16).ta(4).em());
  tick(10);
  EXPECT_EQ(host.reads, 15u);
  EXPECT_TRUE(host.net_dead_marks.empty());
  tick();
  EXPECT_EQ(host.net_dead_marks, (std::vector<size_t>{0, 1}));

  bool magic = false, ack = false;
  for (const std::string& line : log.lines()) {
    magic = magic || line == "  unknown packet magic 53484731";
    ack = ack || line == "  early ack (926 > 925)";
  }
  EXPECT_TRUE(magic) << log.body();
  EXPECT_TRUE(ack) << log.body();

  start("cc", 0);
  hear_from_hub();
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst + 1, {1, 2}));
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst);
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst, {1, 2}));
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 2);
}

TEST_F(StarSpokeTest, ShortLossyLengthsEndTheDatagramsDecoding)
{
  start("cc", 0);
  hear_from_hub();
  for (uint16 length : {uint16(0), uint16(1), uint16(2)}) {
    SCOPED_TRACE(length);
    receive(HubPacket(kPregameFirst).hl_with_length(1, 1, {}, length).ta(5).em().flags(kPregameFirst, {1}));
  }
  EXPECT_TRUE(host.delivered.empty());
  // Neither the request after it nor the flags were taken.
  tick();
  EXPECT_EQ(host.reads, 1u);
  EXPECT_EQ(last_ack(), kPregameFirst);
  // A length of 3 is an empty chunk.
  receive(HubPacket(kPregameFirst).hl_with_length(1, 1, {}, 3).em().flags(kPregameFirst, {1}));
  EXPECT_EQ(host.delivered.size(), 1u);
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 1);
}

TEST_F(StarSpokeTest, UnknownTagsAreSkippedByTheirLength)
{
  start("ccc", 0);
  hear_from_hub();
  receive(HubPacket(kPregameFirst)
              .other(0x5A5A, {1, 2, 3})
              .other(kSpokeToHubLossyByteStreamMessageType, {})
              .nd(2, kPregameFirst + 1)
              .other(0x0000, byte_list(40, 0x45))
              .em()
              .flags(kPregameFirst, {0x11, 0x21, 0x12}));
  EXPECT_TRUE(host.net_dead_marks.size() == 1 && host.net_dead_marks[0] == 2);
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst + 2);
  // A length running past the end drops the rest.
  receive(HubPacket(kPregameFirst).other(0x5A5A, {}).ta(1).em());
  byte_list cut = HubPacket(kPregameFirst).bytes;
  cut.insert(cut.end(), {0x5A, 0x5A, 0x00, 0x10, 0x01, 0x02});
  receive(cut);
  const uint32 reads = host.reads;
  tick();
  EXPECT_EQ(host.reads, reads);  // the "TA" after the zero-length tag was read
}

TEST_F(StarSpokeTest, ADatagramTruncatedAtEveryByteNeverHarmsTheSpoke)
{
  byte_list chunk(20);
  for (size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = uint8(i);
  const HubPacket whole = HubPacket(kPregameFirst)
                              .ta(2)
                              .nd(2, kPregameFirst + 2)
                              .other(0x7777, {9, 9})
                              .hl(1, 1, chunk)
                              .em()
                              .flags(kPregameFirst, {0x10, 0x20, 0x11, 0x21, 0x12, 0x13});
  for (size_t length = 0; length <= whole.bytes.size(); ++length) {
    SCOPED_TRACE(length);
    start("ccc", 0);
    host.delivered.clear();
    host.net_dead_marks.clear();
    hear_from_hub();
    receive(byte_list(whole.bytes.begin(), whole.bytes.begin() + length));
    // Ticks are taken whole: each tick's entries were all there.
    const size_t flags_at = whole.bytes.size() - 6 * 4 - 4;
    int32 ticks = 0;
    if (length >= flags_at + 4) {
      const size_t words = (length - flags_at - 4) / 4;
      ticks = words >= 6 ? 4 : words >= 5 ? 3 : words >= 4 ? 2 : words >= 2 ? 1 : 0;
    }
    EXPECT_EQ(host.delivered.size(), length >= flags_at - 2 ? 1u : 0u);
    EXPECT_EQ(host.net_dead_marks, ticks >= 3 ? std::vector<size_t>{2} : std::vector<size_t>{});
    force_send();
    EXPECT_EQ(last_ack(), kPregameFirst + ticks);
    // The spoke goes on: the whole datagram works afterwards.
    receive(whole.bytes);
    force_send();
    EXPECT_EQ(last_ack(), kPregameFirst + 4);
    spoke.spoke_stop(true);
    started = false;
  }
}

TEST_F(StarSpokeTest, FlagsBytesThatNoTickOwesEndTheSectionAtOnce)
{
  // Alone in the game: no other player has entries, however many bytes follow.
  start("c", 0);
  hear_from_hub();
  byte_list tail(1400, 0xEE);
  receive(HubPacket(kPregameFirst).em().flags(INT32_MIN, {}).raw(tail));
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst, {}).raw(tail));
  // A first tick far in the past: its ticks are read and passed over, as
  // far as the datagram goes.
  start("ccc", 0);
  hear_from_hub();
  receive(HubPacket(kPregameFirst).nd(1, kPregameFirst).nd(2, kPregameFirst).em().flags(INT32_MIN, {}).raw(tail));
  force_send();
  EXPECT_EQ(last_ack(), kPregameFirst);
  for (size_t p : {size_t(1), size_t(2)})
    EXPECT_EQ(queues[p].getWriteTick(), kStart) << p;
}

TEST_F(StarSpokeTest, ALateNetDeadTickNeverMovesTheAcknowledgementBack)
{
  start("cc", 0);
  hear_from_hub();
  receive(HubPacket(kPregameFirst).em().flags(kPregameFirst, std::vector<uint32>(kStarPregameTicks + 8, 7)));
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 8);
  // The hub says player 1 went long ago: alone, the spoke must not take back
  // ticks it already has, nor trip over them when more flags come.
  receive(HubPacket(kPregameFirst).nd(1, kPregameFirst).em());
  force_send();
  EXPECT_EQ(last_ack(), kStart + 8);
  std::vector<uint32> words;
  for (uint32 i = 1; i <= kStarPregameTicks + 10; ++i)
    words.push_back(i);
  receive(HubPacket(kPregameFirst).nd(1, kStart + 10).em().flags(kPregameFirst, words));
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 10);
  EXPECT_EQ(held(1).back(), uint32(kStarPregameTicks + 10));
}

TEST_F(StarSpokeTest, ADatagramSizeOutsideTheBufferIsDropped)
{
  start("cc", 0);
  DDPPacketBuffer packet;
  std::memset(&packet, 0, sizeof(packet));
  const byte_list bytes = HubPacket(kPregameFirst).ta(3).em().bytes;
  std::memcpy(packet.data, bytes.data(), bytes.size());
  packet.source_address = address_of(kHubHost, kHubPort);
  for (int16 size : {int16(-1), int16(ddpMaxData + 1), int16(INT16_MIN)}) {
    packet.datagram_size = size;
    spoke.spoke_received_packet(packet);
  }
  tick(30);
  EXPECT_EQ(host.sent.back().bytes.size(), 6u);
}

TEST_F(StarSpokeTest, TheTestsHubDatagramsAreTheStructEncodersBytes)
{
  const std::vector<std::pair<HubPacket, std::string>> cases = {
      {HubPacket(910).em(), "pack hsg1 910"},
      {HubPacket(-5).ta(-2).nd(2, 500).hl(1, 3, {0xAB, 0xCD}).em().flags(499, {1, 0xFFFFFFFFu}),
       "pack hsg1 -5 TA:-2 ND:2:500 HL:1:3:abcd / 499 1 0xffffffff"},
      {HubPacket(0).hl_with_length(1, 1, {}, 2).other(0x5A5A, {9}).em(), "pack hsg1 0 HL:1:1:-:2 X:5a5a:09"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases)
    lines.push_back(c.second);
  const std::vector<std::string> answers = run_struct_script("star_struct.py", lines);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(hex_of(cases[i].first.bytes), answers[i]) << cases[i].second;
}

// A hub that acknowledges every local flag and relays nothing lets the local
// player run ahead of everyone else, however far; once the spoke is alone,
// the net-dead flags that catch the others up go in only as their queues
// have room, the rest in later ticks or packets.
TEST_F(StarSpokeTest, NetDeadFlagsThatCatchUpTakeOnlyTheRoomOfTheQueues)
{
  const int32 ahead = 40;
  auto run_ahead = [&] {
    hear_from_hub();
    for (int i = 0; i < kStarPregameTicks + ahead; ++i) {
      produce_acknowledged(1);
      while (queues[0].size() > 0)
        queues[0].dequeue();
    }
    ASSERT_EQ(queues[0].getWriteTick(), kStart + ahead);
    ASSERT_EQ(queues[1].getWriteTick(), kStart);
  };
  auto drain = [&](size_t p) {
    std::vector<uint32> words = held(p);
    while (queues[p].size() > 0)
      queues[p].dequeue();
    return words;
  };

  // Given up on the hub: each tick adds what fits.
  start("ccc", 0, 8);
  run_ahead();
  tick(sSpokePreferences.mInGameTicksBeforeNetDeath + 1);
  tick();
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 7);
  EXPECT_EQ(drain(1), std::vector<uint32>(7, NET_DEAD_ACTION_FLAG));
  drain(2);
  for (int i = 0; i < 10; ++i) {
    tick();
    drain(0);
    drain(1);
    drain(2);
  }
  EXPECT_EQ(queues[1].getWriteTick(), queues[0].getWriteTick());
  EXPECT_EQ(queues[2].getWriteTick(), queues[0].getWriteTick());

  // Everyone else declared gone: the queues go on in step, a queue's room
  // at a time, and the acknowledgement with them.
  start("ccc", 0, 8);
  run_ahead();
  const HubPacket gone = HubPacket(kStart + ahead).nd(1, kPregameFirst + 1).nd(2, kPregameFirst + 3).em();
  receive(gone);
  EXPECT_EQ(queues[1].getWriteTick(), kStart + 7);
  EXPECT_EQ(queues[2].getWriteTick(), kStart + 7);
  force_send();
  EXPECT_EQ(last_ack(), kStart + 7);
  for (int round = 0; round < 6; ++round) {
    drain(1);
    drain(2);
    receive(gone);
  }
  EXPECT_EQ(queues[1].getWriteTick(), kStart + ahead);
  EXPECT_EQ(queues[2].getWriteTick(), kStart + ahead);
  force_send();
  EXPECT_EQ(last_ack(), kStart + ahead);
}
