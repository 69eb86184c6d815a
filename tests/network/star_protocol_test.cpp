// The star's game protocol object: which players get queues and count as
// connected, where datagrams go, the net-dead marks in the topology, lossy
// data by its distribution type, refused starts and the stops, driven on a
// host of the test's own, tick by tick.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <SDL/SDL.h>
#include <SDL/SDL_net.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ActionQueues.h"
#include "StarGameProtocol.h"
#include "log_capture.h"
#include "game_socket_fixture.h"
#include "loopback_peer.h"
#include "mytm.h"
#include "net_game_world.h"

namespace {

typedef std::vector<uint8> byte_list;

struct sent_datagram {
  byte_list bytes;
  IPaddress address;
};

// Records what the hub and the spoke ask of their world; the test runs the
// tasks itself.
class RecordingStarHost : public StarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    sent.push_back({byte_list(frame.data, frame.data + frame.data_size), address});
  }
  uint32 read_local_flags() override { return 0xC0000000u + reads++; }
  void start_task(star_task_kind task) override { events.push_back(task == _star_hub_task ? "start hub" : "start spoke"); }
  void stop_task(star_task_kind task) override { events.push_back(task == _star_hub_task ? "stop hub" : "stop spoke"); }
  void purge_finished_tasks() override { events.push_back("purge"); }
  bool lock() override { return true; }
  void unlock() override {}
  void wait_briefly() override {}
  void mark_player_net_dead_in_topology(size_t player_index) override
  {
    protocol->mark_player_net_dead_in_topology(player_index);
  }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender) override
  {
    ::deliver_lossy_data_to_handler(data, length, type, sender);
  }

  StarGameProtocol* protocol = nullptr;
  std::vector<sent_datagram> sent;
  std::vector<std::string> events;
  uint32 reads = 0;
};

IPaddress address_of(uint32 host, uint16 port)
{
  IPaddress a;
  a.host = host;
  a.port = port;
  return a;
}

bool same_address(const IPaddress& a, const IPaddress& b) { return a.host == b.host && a.port == b.port; }

void put32(byte_list& out, uint32 v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8(v >> shift));
}
void put16(byte_list& out, uint16 v)
{
  out.push_back(uint8(v >> 8));
  out.push_back(uint8(v));
}
uint32 get32(const byte_list& in, size_t at)
{
  return uint32(in[at]) << 24 | uint32(in[at + 1]) << 16 | uint32(in[at + 2]) << 8 | uint32(in[at + 3]);
}

// A hub game packet with no messages and no flags.
DDPPacketBuffer hub_packet(const IPaddress& from, int32 acknowledgement)
{
  byte_list bytes;
  put32(bytes, kHubToSpokeGameDataPacketV1Magic);
  put32(bytes, uint32(acknowledgement));
  put16(bytes, kEndOfMessagesMessageType);
  DDPPacketBuffer packet = {};
  packet.protocol_type = kPROTOCOL_TYPE;
  packet.source_address = from;
  packet.datagram_size = int16(bytes.size());
  std::memcpy(packet.data, bytes.data(), bytes.size());
  return packet;
}

std::vector<std::string> lossy_heard;
void lossy_handler(const uint8* data, int16 length, int16 sender)
{
  lossy_heard.push_back(std::string(reinterpret_cast<const char*>(data), size_t(length)) + " from " +
                        std::to_string(sender));
}

const int16 LOSSY_TYPE = 27;

class StarProtocolObject : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    add_players({net_player(), net_player(), net_player(), net_player()});
    real_action_queues()->reset_all();
    host.protocol = &protocol;
    std::memset(&topology, 0, sizeof topology);
    topology.player_count = 4;
    for (int16 i = 0; i < 4; ++i) {
      topology.players[i].identifier = i;
      topology.players[i].udp_address = address_of(0x0A000001u + uint32(i), uint16(4226 + i));
    }
    ASSERT_TRUE(protocol.open(&state));
    lossy_heard.clear();
  }
  void TearDown() override
  {
    protocol.stop_game(false, 0);
    net_unregister_distribution_handler(LOSSY_TYPE);
    real_action_queues()->reset_all();
    NetGameWorld::TearDown();
  }

  // Spoke ticks until the spoke sends, and the datagram it sent.
  sent_datagram next_spoke_datagram()
  {
    const size_t before = host.sent.size();
    for (int i = 0; i < 60 && host.sent.size() == before; ++i)
      protocol.spoke().spoke_tick();
    EXPECT_GT(host.sent.size(), before);
    return host.sent.empty() ? sent_datagram() : host.sent.back();
  }

  RecordingStarHost host;
  StarGameProtocol protocol{host};
  TopologyRecord topology;
  std::atomic<int16> state{netDown};
};

} // namespace

TEST_F(StarProtocolObject, PlayersWithAnIdentifierGetQueuesAndTheLiveOnesCountAsConnected)
{
  topology.players[1].identifier = NONE;
  topology.players[2].net_dead = 1;
  const uint32 word = 5;
  for (int p = 0; p < 4; ++p)
    real_action_queues()->enqueue(p, &word, 1);

  ASSERT_TRUE(protocol.start_game(&topology, 0, 3, 0));
  EXPECT_EQ(state.load(), netActive);
  EXPECT_FALSE(protocol.hub_is_local());
  EXPECT_EQ(host.events, std::vector<std::string>({"start spoke"}));
  // No identifier: no queue, its words left alone.  Net-dead at the start:
  // a queue, emptied, but not connected.
  EXPECT_NE(protocol.player_queue(0), nullptr);
  EXPECT_EQ(protocol.player_queue(1), nullptr);
  EXPECT_NE(protocol.player_queue(2), nullptr);
  EXPECT_NE(protocol.player_queue(3), nullptr);
  EXPECT_EQ(real_action_queues()->count_available(0), 0u);
  EXPECT_EQ(real_action_queues()->count_available(1), 1u);
  EXPECT_EQ(real_action_queues()->count_available(2), 0u);
  EXPECT_EQ(real_action_queues()->count_available(3), 0u);
  // Every queue of the game starts at the start tick.
  EXPECT_EQ(protocol.player_queue(0)->getWriteTick(), 0);
  EXPECT_EQ(protocol.player_queue(2)->getWriteTick(), 0);

  // The spoke identifies itself to the hub's address every 30 ticks.
  for (int i = 0; i < 29; ++i)
    protocol.spoke().spoke_tick();
  EXPECT_TRUE(host.sent.empty());
  protocol.spoke().spoke_tick();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_TRUE(same_address(host.sent[0].address, topology.players[0].udp_address));
  EXPECT_EQ(host.sent[0].bytes, byte_list({'S', 'H', 'I', 'D', 0, 3}));

  // Lossy data for a registered type goes to the connected players with a
  // queue: not to the one without an identifier, the net-dead one, or (not
  // asked to) the local one.
  net_register_distribution_handler(LOSSY_TYPE, lossy_handler, true);
  const DDPPacketBuffer heard = hub_packet(topology.players[0].udp_address, -90);
  protocol.handle_packet(const_cast<DDPPacketBuffer*>(&heard));
  const uint8 chunk[4] = {'a', 'b', 'c', 'd'};
  protocol.distribute_lossy(LOSSY_TYPE, chunk, 4, false);
  sent_datagram with_chunk = next_spoke_datagram();
  ASSERT_GE(with_chunk.bytes.size(), 22u);
  EXPECT_EQ(get32(with_chunk.bytes, 0), kSpokeToHubGameDataPacketV1Magic);
  EXPECT_EQ(byte_list(with_chunk.bytes.begin() + 8, with_chunk.bytes.begin() + 22),
            byte_list({'S', 'L', 0, 10, 0, LOSSY_TYPE, 0, 0, 0, 0x01, 'a', 'b', 'c', 'd'}));
  protocol.distribute_lossy(LOSSY_TYPE, chunk, 2, true);
  with_chunk = next_spoke_datagram();
  ASSERT_GE(with_chunk.bytes.size(), 20u);
  EXPECT_EQ(byte_list(with_chunk.bytes.begin() + 8, with_chunk.bytes.begin() + 20),
            byte_list({'S', 'L', 0, 8, 0, LOSSY_TYPE, 0, 0, 0, 0x09, 'a', 'b'}));
}

TEST_F(StarProtocolObject, LossyDataOfATypeWithoutAHandlerIsNotQueued)
{
  ASSERT_TRUE(protocol.start_game(&topology, 0, 2, 0));
  const DDPPacketBuffer heard = hub_packet(topology.players[0].udp_address, -90);
  protocol.handle_packet(const_cast<DDPPacketBuffer*>(&heard));
  const uint8 chunk[3] = {1, 2, 3};
  protocol.distribute_lossy(LOSSY_TYPE, chunk, 3, true);
  protocol.distribute_lossy(LOSSY_TYPE + 1, chunk, 3, false);
  for (int i = 0; i < 20; ++i) {
    const sent_datagram d = next_spoke_datagram();
    ASSERT_GE(d.bytes.size(), 10u);
    EXPECT_EQ(get32(d.bytes, 0), kSpokeToHubGameDataPacketV1Magic);
    // Straight to the end of the messages: no chunk.
    EXPECT_EQ(d.bytes[8], 'E');
    EXPECT_EQ(d.bytes[9], 'M');
  }
}

TEST_F(StarProtocolObject, OffTheHubsMachineDatagramsGoToTheSpoke)
{
  ASSERT_TRUE(protocol.start_game(&topology, 0, 1, 0));
  // From another machine than the hub's, a hub packet is not heard: the
  // spoke goes on identifying itself.
  const DDPPacketBuffer stranger = hub_packet(topology.players[2].udp_address, -90);
  protocol.handle_packet(const_cast<DDPPacketBuffer*>(&stranger));
  protocol.handle_packet(nullptr);
  sent_datagram d = next_spoke_datagram();
  EXPECT_EQ(d.bytes, byte_list({'S', 'H', 'I', 'D', 0, 1}));
  // From the hub it is: game packets from then on.
  const DDPPacketBuffer heard = hub_packet(topology.players[0].udp_address, -90);
  protocol.handle_packet(const_cast<DDPPacketBuffer*>(&heard));
  d = next_spoke_datagram();
  EXPECT_EQ(get32(d.bytes, 0), kSpokeToHubGameDataPacketV1Magic);
  EXPECT_TRUE(same_address(d.address, topology.players[0].udp_address));
}

TEST_F(StarProtocolObject, ASpokeThatLosesTheHubMarksEveryConnectedPlayerNetDead)
{
  topology.players[1].identifier = NONE;
  ASSERT_TRUE(protocol.start_game(&topology, 0, 2, 0));
  const int32 limit = sSpokePreferences.mPregameTicksBeforeNetDeath;
  for (int32 i = 0; i < limit; ++i)
    protocol.spoke().spoke_tick();
  for (int16 i = 0; i < 4; ++i)
    EXPECT_EQ(topology.players[i].net_dead, 0) << i;
  protocol.spoke().spoke_tick();
  EXPECT_EQ(topology.players[0].net_dead, 1);
  EXPECT_EQ(topology.players[1].net_dead, 0);  // never in the game
  EXPECT_EQ(topology.players[2].net_dead, 1);  // the local one too
  EXPECT_EQ(topology.players[3].net_dead, 1);
  // Alone, the net time follows the local queue, which the spoke now fills
  // with the others' net-dead flags beside the local input.
  const int32 before = protocol.net_time();
  for (int i = 0; i < 5; ++i)
    protocol.spoke().spoke_tick();
  EXPECT_EQ(protocol.net_time(), before + 5);
  EXPECT_EQ(real_action_queues()->count_available(3), real_action_queues()->count_available(2));
  EXPECT_EQ(real_action_queues()->peek(3, 0), NET_DEAD_ACTION_FLAG);
}

TEST_F(StarProtocolObject, MarkingNetDeadChecksTheIndexAgainstTheTopology)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  ASSERT_TRUE(protocol.start_game(&topology, 0, 1, 0));
  protocol.mark_player_net_dead_in_topology(3);
  EXPECT_EQ(topology.players[3].net_dead, 1);
  EXPECT_EQ(topology.players[2].net_dead, 0);
  EXPECT_DEATH(protocol.mark_player_net_dead_in_topology(4),
               "StarGameProtocol.*Assertion failed: inPlayerIndex < static_cast<size_t>\\(sTopology->player_count\\)");
  EXPECT_DEATH(protocol.start_game(nullptr, 0, 0, 0), "Assertion failed: inTopology != NULL");
}

TEST_F(StarProtocolObject, StartsTheTopologyCannotHoldAreRefused)
{
  struct refused_case {
    const char* what;
    int16 count;
    int16 local;
    int16 hub;
    bool local_gone;
    bool local_without_identifier;
  } cases[] = {
      {"no players", 0, 0, 0, false, false},
      {"nine players", 9, 0, 0, false, false},
      {"negative count", -1, 0, 0, false, false},
      {"local index past the count", 4, 4, 0, false, false},
      {"negative local index", 4, -1, 0, false, false},
      {"hub index past the count", 4, 1, 4, false, false},
      {"local player net-dead", 4, 1, 0, true, false},
      {"local player without identifier", 4, 1, 0, false, true},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.what);
    TopologyRecord t = topology;
    t.player_count = c.count;
    if (c.local_gone)
      t.players[1].net_dead = 1;
    if (c.local_without_identifier)
      t.players[1].identifier = NONE;
    LogCapture log;
    EXPECT_FALSE(protocol.start_game(&t, 0, c.local, c.hub));
    EXPECT_NE(log.body().find("the star cannot start"), std::string::npos) << log.body();
    EXPECT_EQ(state.load(), netDown);
    EXPECT_TRUE(host.events.empty());
  }
}

TEST_F(StarProtocolObject, StoppingInNetDownTouchesNeitherHubNorSpoke)
{
  EXPECT_TRUE(protocol.stop_game(true, 100));
  EXPECT_EQ(state.load(), netDown);
  EXPECT_TRUE(host.events.empty());

  ASSERT_TRUE(protocol.start_game(&topology, 0, 1, 0));
  host.events.clear();
  host.sent.clear();
  EXPECT_TRUE(protocol.stop_game(true, 0));
  EXPECT_EQ(state.load(), netDown);
  // The spoke stopped: its task, its last packet, its threads joined; the
  // queues are gone.
  EXPECT_EQ(host.events, std::vector<std::string>({"stop spoke", "purge"}));
  EXPECT_EQ(host.sent.size(), 1u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(protocol.player_queue(i), nullptr) << i;
  host.events.clear();
  EXPECT_TRUE(protocol.stop_game(true, 0));
  EXPECT_TRUE(host.events.empty());

  // Stopping while starting stops too; any other state is left alone.
  ASSERT_TRUE(protocol.start_game(&topology, 30, 1, 0));
  state.store(netStarting);
  host.events.clear();
  EXPECT_TRUE(protocol.stop_game(false, 0));
  EXPECT_EQ(host.events, std::vector<std::string>({"stop spoke", "purge"}));
  EXPECT_EQ(state.load(), netDown);
  state.store(netGathering);
  host.events.clear();
  EXPECT_TRUE(protocol.stop_game(true, 0));
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(state.load(), netDown);
}

TEST(StarLossyDelivery, DataGoesToItsTypesHandlerWithItsSender)
{
  lossy_heard.clear();
  const uint8 data[5] = {'v', 'o', 'i', 'c', 'e'};
  deliver_lossy_data_to_handler(data, 5, LOSSY_TYPE, 6);
  EXPECT_TRUE(lossy_heard.empty());
  net_register_distribution_handler(LOSSY_TYPE, lossy_handler, true);
  deliver_lossy_data_to_handler(data, 5, LOSSY_TYPE, 6);
  deliver_lossy_data_to_handler(data, 2, LOSSY_TYPE, 0);
  deliver_lossy_data_to_handler(data, 5, LOSSY_TYPE + 1, 1);
  net_unregister_distribution_handler(LOSSY_TYPE);
  EXPECT_EQ(lossy_heard, std::vector<std::string>({"voice from 6", "vo from 0"}));
}

TEST(StarGameProtocolObject, TheProgramHasOneStarProtocol)
{
  NetworkGameProtocol* protocol = star_game_protocol();
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(star_game_protocol(), protocol);
  EXPECT_NE(protocol, ring_game_protocol());
  std::atomic<int16> state{netDown};
  ASSERT_TRUE(protocol->open(&state));
  protocol->close_timers();
  protocol->release();
  // Nothing runs: stopping touches nothing and leaves netDown.
  EXPECT_TRUE(protocol->stop_game(true, 0));
  EXPECT_EQ(state.load(), netDown);
}

// ---- On the gatherer's machine: the hub and the local spoke ----

namespace {

// A joiner's spoke played by the test: it identifies itself, then sends
// its flags from the oldest tick the hub lacks and acknowledges every
// complete tick the hub relays.
class RemoteSpoke {
public:
  RemoteSpoke(int16 index, const IPaddress& address) : index(index), address(address) {}

  DDPPacketBuffer identification() const
  {
    byte_list bytes;
    put32(bytes, kSpokeToHubIdentification);
    put16(bytes, uint16(index));
    return packet_of(bytes);
  }

  // Its game packet with the flags of every tick from the one the hub lacks
  // up to its next tick, at most fifteen.
  DDPPacketBuffer game_packet()
  {
    if (next_tick - hub_has < 15)
      ++next_tick;
    byte_list bytes;
    put32(bytes, kSpokeToHubGameDataPacketV1Magic);
    put32(bytes, uint32(received_up_to));
    put16(bytes, kEndOfMessagesMessageType);
    put32(bytes, uint32(hub_has));
    for (int32 t = hub_has; t < next_tick; ++t)
      put32(bytes, word_of(t));
    return packet_of(bytes);
  }

  // Takes what a hub packet tells: how far the hub has its flags, and the
  // complete ticks of the one other player.
  void heard(const byte_list& bytes)
  {
    ASSERT_GE(bytes.size(), 10u);
    ASSERT_EQ(get32(bytes, 0), kHubToSpokeGameDataPacketV1Magic);
    hub_has = int32(get32(bytes, 4));
    size_t at = 8;
    for (;;) {
      ASSERT_LE(at + 2, bytes.size());
      const uint16 tag = uint16(bytes[at] << 8 | bytes[at + 1]);
      at += 2;
      if (tag == kEndOfMessagesMessageType)
        break;
      ASSERT_TRUE(tag == kTimingAdjustmentMessageType || tag == kPlayerNetDeadMessageType) << tag;
      at += tag == kTimingAdjustmentMessageType ? 1 : 5;
    }
    if (at == bytes.size())
      return;
    const int32 first = int32(get32(bytes, at));
    const int32 count = int32((bytes.size() - at - 4) / 4);
    for (int32 i = 0; i < count; ++i) {
      if (first + i == received_up_to) {
        other_flags.push_back(get32(bytes, at + 4 + 4 * size_t(i)));
        ++received_up_to;
      }
    }
  }

  static uint32 word_of(int32 tick) { return 0x51000000u ^ uint32(tick); }

  int16 index;
  IPaddress address;
  int32 next_tick = -90;
  int32 hub_has = -90;
  int32 received_up_to = -90;
  std::vector<uint32> other_flags;

private:
  DDPPacketBuffer packet_of(const byte_list& bytes) const
  {
    DDPPacketBuffer packet = {};
    packet.protocol_type = kPROTOCOL_TYPE;
    packet.source_address = address;
    packet.datagram_size = int16(bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    return packet;
  }
};

// The waits of a graceful stop run the hub's task, as its thread would.
class TickingStarHost : public RecordingStarHost {
public:
  void wait_briefly() override
  {
    ++waits;
    protocol->hub().hub_tick();
  }
  int waits = 0;
};

class StarOnTheGatherersMachine : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    add_players({net_player(), net_player()});
    real_action_queues()->reset_all();
    host.protocol = &protocol;
    std::memset(&topology, 0, sizeof topology);
    topology.player_count = 2;
    for (int16 i = 0; i < 2; ++i) {
      topology.players[i].identifier = i;
      topology.players[i].udp_address = address_of(0x0A000001u + uint32(i), uint16(4226 + i));
    }
    ASSERT_TRUE(protocol.open(&state));
  }
  void TearDown() override
  {
    protocol.stop_game(false, 0);
    real_action_queues()->reset_all();
    NetGameWorld::TearDown();
  }

  // One round of both tasks and the joiner's packet, and what the hub sent
  // the joiner taken in.
  void play_round(RemoteSpoke& remote, bool remote_speaks = true)
  {
    protocol.spoke().spoke_tick();
    protocol.hub().hub_tick();
    if (remote_speaks) {
      DDPPacketBuffer packet = remote.game_packet();
      protocol.handle_packet(&packet);
    }
    for (const sent_datagram& d : host.sent) {
      ASSERT_TRUE(same_address(d.address, remote.address));
      remote.heard(d.bytes);
    }
    host.sent.clear();
  }

  TickingStarHost host;
  StarGameProtocol protocol{host};
  TopologyRecord topology;
  std::atomic<int16> state{netDown};
};

} // namespace

TEST_F(StarOnTheGatherersMachine, TheHubTakesTheDatagramsAndTheLocalSpokeItsPacketsInMemory)
{
  ASSERT_TRUE(protocol.start_game(&topology, 0, 0, 0));
  EXPECT_TRUE(protocol.hub_is_local());
  EXPECT_EQ(host.events, std::vector<std::string>({"start hub", "start spoke"}));
  EXPECT_EQ(state.load(), netActive);
  RemoteSpoke remote(1, topology.players[1].udp_address);
  DDPPacketBuffer identification = remote.identification();
  protocol.handle_packet(&identification);

  for (int round = 0; round < 300; ++round)
    ASSERT_NO_FATAL_FAILURE(play_round(remote));
  // Nothing of the local spoke went through the socket: everything sent went
  // to the joiner.  Both players' flags from the start tick on are in the
  // game's queues, in order, on this machine; the joiner got the local
  // player's.
  const std::vector<uint32> local = queued(0), joiner = queued(1);
  ASSERT_GT(joiner.size(), 100u);
  for (size_t i = 0; i < joiner.size(); ++i)
    ASSERT_EQ(joiner[i], RemoteSpoke::word_of(int32(i))) << i;
  ASSERT_GT(local.size(), 100u);
  for (size_t i = 0; i < local.size(); ++i)
    ASSERT_EQ(local[i], 0xC0000000u + 90u + uint32(i)) << i;
  ASSERT_GT(remote.other_flags.size(), 90u + 100u);
  for (size_t i = 0; i < remote.other_flags.size(); ++i)
    ASSERT_EQ(remote.other_flags[i], 0xC0000000u + uint32(i)) << i;
  // The world may run as far as the local flags go.
  EXPECT_GE(protocol.net_time(), int32(std::min(local.size(), joiner.size())));
}

TEST_F(StarOnTheGatherersMachine, ADatagramClaimingTheLocalSpokesZeroSourceIsDropped)
{
  ASSERT_TRUE(protocol.start_game(&topology, 0, 0, 0));
  RemoteSpoke remote(1, topology.players[1].udp_address);
  DDPPacketBuffer identification = remote.identification();
  protocol.handle_packet(&identification);
  for (int round = 0; round < 120; ++round)
    ASSERT_NO_FATAL_FAILURE(play_round(remote));
  const size_t local_before = queued(0).size();
  const size_t handed_before = protocol.hub().hub_local_packets_handed(nullptr);
  // The joiner's game packet, forged as the local spoke's: the hub must not
  // take the joiner's flags as the local player's acknowledgements.
  DDPPacketBuffer forged = remote.game_packet();
  forged.source_address.host = 0;
  forged.source_address.port = 0;
  for (int i = 0; i < 20; ++i)
    protocol.handle_packet(&forged);
  EXPECT_EQ(protocol.hub().hub_local_packets_handed(nullptr), handed_before);
  EXPECT_EQ(queued(0).size(), local_before);
}

TEST_F(StarOnTheGatherersMachine, AGracefulStopEndsOnceASilentJoinerIsNetDead)
{
  ASSERT_TRUE(protocol.start_game(&topology, 0, 0, 0));
  RemoteSpoke remote(1, topology.players[1].udp_address);
  DDPPacketBuffer identification = remote.identification();
  protocol.handle_packet(&identification);
  for (int round = 0; round < 200; ++round)
    ASSERT_NO_FATAL_FAILURE(play_round(remote));
  host.events.clear();
  // The joiner falls silent as the level ends: the stop waits, without the
  // lock, until the hub gives up on it.
  const int32 post_game_tick = int32(queued(0).size());
  EXPECT_TRUE(protocol.stop_game(true, post_game_tick));
  EXPECT_EQ(state.load(), netDown);
  EXPECT_GT(host.waits, sHubPreferences.mInGameTicksBeforeNetDeath);
  EXPECT_EQ(host.events, std::vector<std::string>({"stop spoke", "purge", "stop hub", "purge"}));
  EXPECT_FALSE(protocol.hub().hub_is_active());
  EXPECT_EQ(protocol.player_queue(0), nullptr);
  // After the stop a datagram reaches a hub that takes nothing.
  host.sent.clear();
  DDPPacketBuffer late = remote.game_packet();
  protocol.handle_packet(&late);
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(StarOnTheGatherersMachine, AJoinerNetDeadAtTheStartIsNeverWaitedFor)
{
  topology.players[1].net_dead = 1;
  ASSERT_TRUE(protocol.start_game(&topology, 0, 0, 0));
  RemoteSpoke remote(1, topology.players[1].udp_address);
  // Its identification is ignored and nothing goes to it; the local player
  // plays alone from the start tick on.
  DDPPacketBuffer identification = remote.identification();
  protocol.handle_packet(&identification);
  for (int round = 0; round < 150; ++round)
    ASSERT_NO_FATAL_FAILURE(play_round(remote, false));
  EXPECT_TRUE(remote.other_flags.empty());
  const std::vector<uint32> local = queued(0);
  ASSERT_GT(local.size(), 40u);
  EXPECT_EQ(local[0], 0xC0000000u + 90u);
  EXPECT_EQ(queued(1).size(), local.size());
  for (uint32 word : queued(1))
    ASSERT_EQ(word, NET_DEAD_ACTION_FLAG);
  EXPECT_TRUE(protocol.stop_game(true, int32(local.size())));
}

// ---- The program's star on the real socket, timer tasks and input ----

namespace {

void to_the_star(DDPPacketBuffer* packet) { star_game_protocol()->handle_packet(packet); }

} // namespace

TEST_F(StarOnTheGatherersMachine, TheProgramsStarPlaysAJoinerOverTheLoopback)
{
  SDL_Init(SDL_INIT_NOPARACHUTE);
  ASSERT_EQ(SDLNet_Init(), 0);
  mytm_initialize();
  const uint16 port = bind_game_socket_at_free_port(to_the_star);
  ASSERT_NE(port, 0);
  // The joiner: a plain socket of the test's own.
  const int joiner = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(joiner, 0);
  sockaddr_in joiner_address = {};
  joiner_address.sin_family = AF_INET;
  joiner_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(joiner, reinterpret_cast<sockaddr*>(&joiner_address), sizeof joiner_address), 0);
  socklen_t length = sizeof joiner_address;
  ASSERT_EQ(getsockname(joiner, reinterpret_cast<sockaddr*>(&joiner_address), &length), 0);
  timeval wait = {0, 50 * 1000};
  setsockopt(joiner, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in game = {};
  game.sin_family = AF_INET;
  game.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  game.sin_port = htons(port);

  topology.players[0].udp_address = address_of(htonl(INADDR_LOOPBACK), htons(port));
  topology.players[1].udp_address = address_of(htonl(INADDR_LOOPBACK), joiner_address.sin_port);
  NetworkGameProtocol* star = star_game_protocol();
  std::atomic<int16> program_state{netDown};
  ASSERT_TRUE(star->open(&program_state));
  ASSERT_TRUE(star->start_game(&topology, 0, 0, 0));
  EXPECT_EQ(program_state.load(), netActive);

  RemoteSpoke remote(1, topology.players[1].udp_address);
  auto send = [&](const DDPPacketBuffer& packet) {
    sendto(joiner, packet.data, size_t(packet.datagram_size), 0, reinterpret_cast<sockaddr*>(&game), sizeof game);
  };
  bool heard = false;
  auto exchange = [&] {
    uint8 buffer[ddpMaxData];
    const ssize_t got = recv(joiner, buffer, sizeof buffer, 0);
    if (got > 0) {
      heard = true;
      remote.heard(byte_list(buffer, buffer + got));
    }
    send(heard ? remote.game_packet() : remote.identification());
    return real_action_queues()->count_available(1) >= 10 && real_action_queues()->count_available(0) >= 10 &&
           remote.received_up_to >= 10;
  };
  EXPECT_TRUE(within_seconds(30, exchange));
  EXPECT_GE(star->net_time(), 10);
  EXPECT_EQ(real_action_queues()->peek(1, 0), RemoteSpoke::word_of(0));

  EXPECT_TRUE(star->stop_game(false, 0));
  EXPECT_EQ(program_state.load(), netDown);
  star->close_timers();
  NetDDPCloseSocket(0);
  star->release();
  close(joiner);
  SDLNet_Quit();
}
