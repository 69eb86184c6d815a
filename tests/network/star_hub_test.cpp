// The star's hub driven packet by packet and tick by tick through a fake host,
// without threads: identification, relaying only complete ticks, the
// periodic resend, net death and its announcement, the full queue, timing
// requests, lossy chunks, the graceful and the abrupt stop, and hostile
// datagrams.  Sent packets are pinned by bytes and cross-checked with the
// struct encoder star_struct.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Logging.h"
#include "datagram_bytes.h"
#include "log_capture.h"
#include "network_star.h"

namespace {

IPaddress address_of(uint8 a, uint8 b, uint8 c, uint8 d, uint16 port)
{
  IPaddress address;
  const uint8 host[4] = {a, b, c, d};
  const uint8 port_bytes[2] = {uint8(port >> 8), uint8(port & 0xFF)};
  std::memcpy(&address.host, host, 4);
  std::memcpy(&address.port, port_bytes, 2);
  return address;
}

IPaddress zero_address() { return address_of(0, 0, 0, 0, 0); }

bool same_address(const IPaddress& a, const IPaddress& b) { return a.host == b.host && a.port == b.port; }

// Player i's machine in the topology.
IPaddress player_address(int player) { return address_of(10, 0, 0, uint8(player + 1), 4226); }

struct sent_packet {
  IPaddress to;
  byte_list bytes;
};

class FakeStarHost : public StarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress& address) override
  {
    sent.push_back({address, byte_list(frame.data, frame.data + frame.data_size)});
  }
  uint32 read_local_flags() override { return 0x0A000000u | ++local_words; }
  void start_task(star_task_kind task) override { ++started[task]; }
  void stop_task(star_task_kind task) override
  {
    EXPECT_TRUE(held || refused) << "tasks stop under the lock when it can be had";
    ++stopped[task];
  }
  void purge_finished_tasks() override
  {
    EXPECT_FALSE(held) << "the purge joins threads that may wait for the lock";
    ++purges;
  }
  bool lock() override
  {
    EXPECT_FALSE(held);
    if (refusals > 0) {
      --refusals;
      refused = true;
      return false;
    }
    held = true;
    return true;
  }
  void unlock() override
  {
    EXPECT_TRUE(held);
    held = false;
  }
  void wait_briefly() override
  {
    EXPECT_FALSE(held) << "no wait with the lock held";
    ++waits;
    if (on_wait)
      on_wait();
  }
  void mark_player_net_dead_in_topology(size_t) override {}
  void deliver_lossy_data_to_handler(const uint8*, int16, int16, uint8) override {}

  std::vector<sent_packet> sent;
  uint32 local_words = 0;
  int started[2] = {0, 0};
  int stopped[2] = {0, 0};
  int purges = 0;
  int waits = 0;
  int refusals = 0;
  bool refused = false;
  bool held = false;
  std::function<void()> on_wait;
};

void put16(byte_list& b, uint16 v)
{
  b.push_back(uint8(v >> 8));
  b.push_back(uint8(v));
}

void put32(byte_list& b, uint32 v)
{
  put16(b, uint16(v >> 16));
  put16(b, uint16(v));
}

// A spoke's game packet, written field by field.
struct shg1 {
  byte_list bytes;
  explicit shg1(int32 ack)
  {
    put32(bytes, kSpokeToHubGameDataPacketV1Magic);
    put32(bytes, uint32(ack));
  }
  // length < 0: the true one, data size + 6.
  shg1& sl(int16 type, uint32 destinations, const byte_list& data, int length = -1)
  {
    put16(bytes, kSpokeToHubLossyByteStreamMessageType);
    put16(bytes, uint16(length < 0 ? int(data.size()) + 6 : length));
    put16(bytes, uint16(type));
    put32(bytes, destinations);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  shg1& other(uint16 tag, const byte_list& data, int length = -1)
  {
    put16(bytes, tag);
    put16(bytes, uint16(length < 0 ? int(data.size()) : length));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  byte_list end() const
  {
    byte_list b = bytes;
    put16(b, kEndOfMessagesMessageType);
    return b;
  }
  byte_list flags(int32 first, const std::vector<uint32>& words) const
  {
    byte_list b = end();
    put32(b, uint32(first));
    for (uint32 w : words)
      put32(b, w);
    return b;
  }
};

byte_list shid(int16 index)
{
  byte_list b;
  put32(b, kSpokeToHubIdentification);
  put16(b, uint16(index));
  return b;
}

// count words, player p's flags for successive ticks: p in the top byte,
// the tick's offset from `from` below.
std::vector<uint32> words_of(int player, int32 count, uint32 from = 0)
{
  std::vector<uint32> words;
  for (int32 i = 0; i < count; ++i)
    words.push_back((uint32(player + 1) << 24) | (from + uint32(i)));
  return words;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Starts the hub as player 0 of two and takes player 1's identification;
// the packet it came in, from player 1, for the datagrams after it.
DDPPacketBuffer start_two_with_joiner_identified(StarHub& hub)
{
  const IPaddress addresses[2] = {player_address(0), player_address(1)};
  const IPaddress* pointers[2] = {&addresses[0], &addresses[1]};
  hub.hub_start(0, 2, pointers, 0, nullptr);
  DDPPacketBuffer packet;
  std::memset(&packet, 0, sizeof packet);
  packet.source_address = addresses[1];
  const byte_list id = shid(1);
  packet.datagram_size = int16(id.size());
  std::memcpy(packet.data, id.data(), id.size());
  hub.hub_received_packet(packet);
  return packet;
}

class StarHubTest : public ::testing::Test {
protected:
  void SetUp() override { sHubPreferences = kDefaultHubPreferences; }
  void TearDown() override
  {
    sHubPreferences = kDefaultHubPreferences;
    check_pins();
  }

  // connected[i] false: a null address for player i.  Player 0 is the hub's
  // own unless said otherwise.
  void start(const std::vector<bool>& connected, size_t local = 0, int32 start_tick = 0,
             const std::vector<IPaddress>& addresses = {})
  {
    topology.clear();
    for (size_t i = 0; i < connected.size(); ++i)
      topology.push_back(i < addresses.size() ? addresses[i] : player_address(int(i)));
    std::vector<const IPaddress*> pointers;
    for (size_t i = 0; i < connected.size(); ++i)
      pointers.push_back(connected[i] ? &topology[i] : nullptr);
    local_player = local;
    hub.hub_start(start_tick, connected.size(), pointers.data(), local, nullptr);
  }

  void receive(const IPaddress& from, const byte_list& bytes, int size = -1)
  {
    DDPPacketBuffer packet;
    std::memset(&packet, 0, sizeof packet);
    packet.protocol_type = kPROTOCOL_TYPE;
    packet.source_address = from;
    packet.datagram_size = int16(size < 0 ? int(bytes.size()) : size);
    if (!bytes.empty())
      std::memcpy(packet.data, bytes.data(), std::min(bytes.size(), sizeof packet.data));
    hub.hub_received_packet(packet);
  }

  // From player p's spoke: the local one in memory, the others from their
  // topology address.
  void from(int player, const byte_list& bytes)
  {
    receive(size_t(player) == local_player ? zero_address() : topology[size_t(player)], bytes);
  }

  void identify(int player) { from(player, shid(int16(player))); }

  void ticks(int count)
  {
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(hub.hub_tick());
  }

  // What went to player p over the network since the last call, in order.
  std::vector<byte_list> sent_to(int player)
  {
    std::vector<byte_list> packets;
    for (const sent_packet& p : host.sent) {
      if (same_address(p.to, topology[size_t(player)]))
        packets.push_back(p.bytes);
    }
    return packets;
  }
  std::vector<byte_list> take_sent_to(int player)
  {
    std::vector<byte_list> packets = sent_to(player);
    host.sent.clear();
    return packets;
  }

  uint32 local_count() { return hub.hub_local_packets_handed(nullptr); }
  byte_list last_local()
  {
    const DDPPacketBuffer* packet = nullptr;
    hub.hub_local_packets_handed(&packet);
    EXPECT_EQ(packet->protocol_type, kPROTOCOL_TYPE);
    EXPECT_TRUE(same_address(packet->source_address, zero_address()));
    return byte_list(packet->data, packet->data + packet->datagram_size);
  }

  // A hub packet: its bytes must be the hex written out from the field table
  // and what star_struct.py packs from the fields (checked at the end).
  void pin(const byte_list& actual, const std::string& fields, const std::string& hex)
  {
    EXPECT_EQ(hex_of(actual), hex) << fields;
    pins.push_back({fields, hex});
  }
  void check_pins()
  {
    if (pins.empty())
      return;
    std::vector<std::string> cases;
    for (const auto& p : pins)
      cases.push_back("pack hsg1 " + p.first);
    const std::vector<std::string> answers = run_struct_script("star_struct.py", cases);
    ASSERT_EQ(answers.size(), cases.size()) << "python3 and tests/network/star_struct.py must run";
    for (size_t i = 0; i < answers.size(); ++i)
      EXPECT_EQ(answers[i], pins[i].second) << cases[i];
  }

  // Both players hand in tick t and acknowledge everything before it, one
  // tick at a time from `from` up to, not including, `to`.
  void play(const std::vector<int>& players, int32 from_tick, int32 to_tick)
  {
    for (int32 t = from_tick; t < to_tick; ++t) {
      for (int p : players)
        from(p, shg1(t).flags(t, words_of(p, 1, uint32(t))));
    }
  }

  FakeStarHost host;
  StarHub hub{host};
  std::vector<IPaddress> topology;
  size_t local_player = 0;
  std::vector<std::pair<std::string, std::string>> pins;
};

// Our spoke packets for the hub are what the independent encoder packs.
TEST_F(StarHubTest, SpokePacketsOfTheseTestsAreWhatStructPacks)
{
  const std::vector<std::pair<byte_list, std::string>> cases = {
      {shg1(-90).end(), "pack shg1 -90"},
      {shg1(-89).flags(-90, {1, 0xFFFFFFFF}), "pack shg1 -89 / -90 1 4294967295"},
      {shg1(7).sl(1, 0x6, {0xAA, 0xBB}).flags(3, {5}), "pack shg1 7 SL:1:0x6:aabb / 3 5"},
      {shg1(7).sl(-2, 1, {0xCC}, 5).end(), "pack shg1 7 SL:-2:1:cc:5"},
      {shg1(0).other(0x5441, {1, 2, 3}).end(), "pack shg1 0 X:5441:010203"},
      {shid(3), "pack shid 3"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases)
    lines.push_back(c.second);
  const std::vector<std::string> answers = run_struct_script("star_struct.py", lines);
  ASSERT_EQ(answers.size(), lines.size()) << "python3 and tests/network/star_struct.py must run";
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(answers[i], hex_of(cases[i].first)) << lines[i];
}

TEST_F(StarHubTest, StartsItsTaskAndStopsAbruptly)
{
  start({true, true});
  EXPECT_EQ(host.started[_star_hub_task], 1);
  EXPECT_TRUE(hub.hub_is_active());

  hub.hub_stop(false, 0);
  EXPECT_FALSE(hub.hub_is_active());
  EXPECT_EQ(host.stopped[_star_hub_task], 1);
  EXPECT_EQ(host.purges, 1);
  EXPECT_EQ(host.waits, 0);
  EXPECT_FALSE(host.held);

  // Afterwards datagrams are ignored, and a second stop does nothing.
  from(1, shid(1));
  from(0, shg1(-90).flags(-90, {1}));
  EXPECT_TRUE(host.sent.empty());
  hub.hub_stop(false, 0);
  EXPECT_EQ(host.stopped[_star_hub_task], 1);
}

TEST_F(StarHubTest, AStopBeforeAnyStartDoesNothing)
{
  hub.hub_stop(true, 0);
  EXPECT_EQ(host.stopped[_star_hub_task], 0);
  EXPECT_EQ(host.waits, 0);
}

// One complete tick reaches each spoke with the other player's flags; its own
// player's flags never go back to it; then the periodic resend.
TEST_F(StarHubTest, RelaysACompleteTickAndResendsEveryFifteenTicks)
{
  start({true, true});
  identify(1);

  from(0, shg1(-90).flags(-90, {0xA0}));
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(local_count(), 0u) << "nothing is complete yet";

  from(1, shg1(-90).flags(-90, {0xB1}));
  std::vector<byte_list> to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-89 / -90 0xa0", "48534731ffffffa7454dffffffa6000000a0");
  ASSERT_EQ(local_count(), 1u);
  pin(last_local(), "-89 / -90 0xb1", "48534731ffffffa7454dffffffa6000000b1");

  // Player 1 acknowledges the tick; the local spoke does not yet.
  from(1, shg1(-89).end());
  EXPECT_TRUE(host.sent.empty());

  ticks(14);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(local_count(), 1u);
  ticks(1);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-89", "48534731ffffffa7454d");
  ASSERT_EQ(local_count(), 2u);
  pin(last_local(), "-89 / -90 0xb1", "48534731ffffffa7454dffffffa6000000b1");

  ticks(15);
  EXPECT_EQ(take_sent_to(1).size(), 1u);
  EXPECT_EQ(local_count(), 3u);
}

// While one connected player lags nothing new goes out, only the periodic
// packet; once it catches up, the completed ticks go out at once.
TEST_F(StarHubTest, RelaysOnlyCompleteTicks)
{
  start({true, true, true});
  identify(1);
  identify(2);
  from(0, shg1(-90).flags(-90, words_of(0, 5)));
  from(1, shg1(-90).flags(-90, words_of(1, 5)));
  EXPECT_TRUE(host.sent.empty());

  for (int round = 1; round <= 3; ++round) {
    ticks(14);
    EXPECT_TRUE(host.sent.empty()) << round;
    ticks(1);
    const std::vector<byte_list> to_one = take_sent_to(1);
    ASSERT_EQ(to_one.size(), 1u);
    pin(to_one[0], "-85", "48534731ffffffab454d");
  }

  from(2, shg1(-90).flags(-90, words_of(2, 3)));
  std::vector<byte_list> to_one = sent_to(1);
  std::vector<byte_list> to_two = sent_to(2);
  host.sent.clear();
  ASSERT_EQ(to_one.size(), 1u);
  ASSERT_EQ(to_two.size(), 1u);
  // Tick by tick, player by player, the destination left out.
  pin(to_one[0], "-85 / -90 0x01000000 0x03000000 0x01000001 0x03000001 0x01000002 0x03000002",
      "48534731ffffffab454dffffffa6"
      "0100000003000000"
      "0100000103000001"
      "0100000203000002");
  pin(to_two[0], "-87 / -90 0x01000000 0x02000000 0x01000001 0x02000001 0x01000002 0x02000002",
      "48534731ffffffa9454dffffffa6"
      "0100000002000000"
      "0100000102000001"
      "0100000202000002");

  // The next periodic packet comes 15 ticks after that send.
  ticks(14);
  EXPECT_TRUE(host.sent.empty());
  ticks(1);
  EXPECT_EQ(sent_to(1).size(), 1u);
}

// Players that never identify get nothing; after more than 600 silent hub
// ticks they are net-dead and ticks complete without them.
TEST_F(StarHubTest, SilentPlayersDieAfterThePregameLimit)
{
  start({true, true, true, false});
  identify(1);
  from(0, shg1(-90).flags(-90, words_of(0, 5)));
  from(1, shg1(-90).flags(-90, words_of(1, 5)));

  ticks(500);
  for (const sent_packet& p : host.sent)
    EXPECT_TRUE(same_address(p.to, topology[1])) << "only identified players get packets";
  // The two that speak stay alive.
  from(0, shg1(-90).end());
  from(1, shg1(-90).end());
  ticks(100);
  host.sent.clear();
  const uint32 handed = local_count();

  ticks(1);  // hub tick 601: player 2 has been silent for 601 ticks
  std::vector<byte_list> to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u) << "a death sends at once";
  pin(to_one[0], "-85 ND:2:-90 / -90 0x01000000 0x01000001 0x01000002 0x01000003 0x01000004",
      "48534731ffffffab"
      "4e4402ffffffa6"
      "454dffffffa6"
      "0100000001000001010000020100000301000004");
  ASSERT_EQ(local_count(), handed + 1);
  pin(last_local(), "-85 ND:2:-90 / -90 0x02000000 0x02000001 0x02000002 0x02000003 0x02000004",
      "48534731ffffffab4e4402ffffffa6454dffffffa60200000002000001020000020200000302000004");

  // The announcement is repeated until player 1 acknowledges tick -90.
  ticks(15);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  EXPECT_EQ(hex_of(to_one[0]).substr(16, 14), "4e4402ffffffa6");
  from(1, shg1(-89).end());
  ticks(15);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-85 / -89 0x01000001 0x01000002 0x01000003 0x01000004",
      "48534731ffffffab454dffffffa701000001010000020100000301000004");
}

// Once a player has acknowledged the start tick, 90 silent ticks are enough.
TEST_F(StarHubTest, SilentPlayersDieAfterTheInGameLimit)
{
  start({true, true});
  identify(1);
  play({0, 1}, -90, 1);
  host.sent.clear();

  // Only the local spoke goes on.
  for (int i = 1; i <= 90; ++i) {
    from(0, shg1(1).end());
    ticks(1);
  }
  EXPECT_GT(local_count(), 0u);
  const uint32 handed = local_count();
  from(0, shg1(1).end());
  ticks(1);
  ASSERT_EQ(local_count(), handed + 1);
  pin(last_local(), "1 ND:1:1", "48534731000000014e440100000001454d");
}

// An acknowledgement beyond what the hub has completed changes nothing, not
// even the sender's last word; one older than the sender's last is no sign
// of life either, though the datagram's flags count.
TEST_F(StarHubTest, EarlyAndStaleAcknowledgementsAreNoSignOfLife)
{
  struct ack_case {
    const char* what;
    bool acknowledged_before;  // player 1 has acknowledged tick -90 at hub tick 0
    int32 ack;
    int32 first_tick;
    int died_at;           // hub tick of player 1's death
    const char* hub_has;   // the acknowledgement the hub sends player 1 afterwards
  };
  const ack_case cases[] = {
      {"early", false, -80, -90, 601, "ffffffa6"},
      {"stale", true, -90, -89, 601, "ffffffac"},
      {"current", false, -90, -90, 901, "ffffffab"},
  };
  for (const ack_case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStarHost fresh_host;
    StarHub fresh_hub(fresh_host);
    std::vector<IPaddress> addresses = {player_address(0), player_address(1)};
    const IPaddress* pointers[2] = {&addresses[0], &addresses[1]};
    fresh_hub.hub_start(0, 2, pointers, 0, nullptr);
    DDPPacketBuffer packet;
    std::memset(&packet, 0, sizeof packet);
    auto deliver = [&](const IPaddress& source, const byte_list& bytes) {
      packet.source_address = source;
      packet.datagram_size = int16(bytes.size());
      std::memcpy(packet.data, bytes.data(), bytes.size());
      fresh_hub.hub_received_packet(packet);
    };
    deliver(player_address(1), shid(1));
    if (c.acknowledged_before) {
      deliver(zero_address(), shg1(-90).flags(-90, {0xA0}));
      deliver(player_address(1), shg1(-90).flags(-90, {0xB0}));
      deliver(player_address(1), shg1(-89).end());
    }
    for (int i = 0; i < 300; ++i)
      fresh_hub.hub_tick();

    LogCapture log;
    deliver(player_address(1), shg1(c.ack).flags(c.first_tick, words_of(1, 5)));
    deliver(zero_address(), shg1(-90).end());
    EXPECT_EQ(contains(log.body(), "received ack from player 1 for tick -80; have only sent up to -90"),
              c.ack == -80);

    int died = 0;
    for (int t = 301; t <= 1000 && !died; ++t) {
      fresh_host.sent.clear();
      const uint32 before = fresh_hub.hub_local_packets_handed(nullptr);
      if (t % 100 == 0)
        deliver(zero_address(), shg1(-90).end());
      fresh_hub.hub_tick();
      const DDPPacketBuffer* last = nullptr;
      if (fresh_hub.hub_local_packets_handed(&last) != before) {
        const std::string hex = hex_of(last->data, size_t(last->datagram_size));
        if (contains(hex, "4e4401"))
          died = t;
      }
      if (!died && !fresh_host.sent.empty()) {
        EXPECT_EQ(hex_of(fresh_host.sent[0].bytes).substr(8, 8), c.hub_has);
      }
    }
    EXPECT_EQ(died, c.died_at);
  }
}

// A queue of 15 ticks takes no more until the oldest tick is acknowledged by
// everyone; the surplus is still measured, so the timing request reflects it.
TEST_F(StarHubTest, AFullQueueSkipsTheSurplusButStillMeasuresIt)
{
  start({true, true});
  identify(1);
  LogCapture log;
  set_log_threshold(logDomain, 100);
  // Offsets 0..19 against the silent local player: the window of 15 holds
  // 5..19 and its third smallest is 7 (had only the 15 taken flags been
  // measured, it would be 2).
  from(1, shg1(-90).flags(-90, words_of(1, 20)));
  EXPECT_TRUE(contains(log.body(), "tick -90: asking player 1 to adjust timing by 7"));
  EXPECT_TRUE(contains(log.body(), "player 1's arrivalOffset is 19"));

  ticks(15);
  std::vector<byte_list> to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-75 TA:7", "48534731ffffffb55441" "07" "454d");

  // The same flags again: all known or without room; the request stands.
  from(1, shg1(-90).flags(-90, words_of(1, 20)));
  ticks(15);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-75 TA:7", "48534731ffffffb55441" "07" "454d");

  // Once the spoke acknowledges a tick beyond the request's, the request is
  // seen and measuring starts afresh.
  from(0, shg1(-90).flags(-90, words_of(0, 15)));
  take_sent_to(1);
  from(1, shg1(-89).end());
  ticks(15);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  EXPECT_EQ(hex_of(to_one[0]).substr(16, 4), "454d") << "no request any more";
}

// Requests beyond one signed byte go out as the largest one, never wrapped
// into the other direction.
TEST_F(StarHubTest, TimingRequestsAreClampedToOneSignedByte)
{
  // One window of 15 throughout, its third smallest offset the request.
  sHubPreferences.mInGameWindowSize = sHubPreferences.mPregameWindowSize;
  sHubPreferences.mInGameNthElement = sHubPreferences.mPregameNthElement;
  start({true, true, true});
  identify(1);
  identify(2);
  // Player 1 runs 287 ticks ahead of the local player; player 2 lags 298
  // behind once the local player has handed in 300 ticks.
  from(1, shg1(-90).flags(-90, words_of(1, 300)));
  from(0, shg1(-90).flags(-90, words_of(0, 300)));
  from(2, shg1(-90).flags(-90, words_of(2, 15)));

  const std::vector<byte_list> to_one = sent_to(1);
  const std::vector<byte_list> to_two = sent_to(2);
  ASSERT_FALSE(to_one.empty());
  ASSERT_FALSE(to_two.empty());
  EXPECT_EQ(hex_of(to_one.back()).substr(16, 6), "54417f");
  EXPECT_EQ(hex_of(to_two.back()).substr(16, 6), "544181");
}

// The steps' traces at their levels, inside the hub's contexts.
TEST_F(StarHubTest, LogsItsStepsAtTheirLevelsInItsContexts)
{
  start({true, true});
  identify(1);
  LogCapture log;
  set_log_threshold(logDomain, logTraceLevel + 1);
  from(0, shg1(-90).flags(-90, {0xA0}));
  std::string body = log.body();
  EXPECT_TRUE(contains(body, "while hub processing a received packet"));
  EXPECT_TRUE(contains(body, "player_acknowledged_up_to_tick(0, -90)"));
  EXPECT_TRUE(contains(body, "player_provided_flags_from_tick_to_tick(0, -90, -89)"));
  EXPECT_FALSE(contains(body, "sPlayerDataDisposition")) << "per-tick traces are a level deeper";

  set_log_threshold(logDomain, logDumpLevel + 1);
  from(1, shg1(-90).sl(4, 0x1, {0x01, 0x02}).flags(-90, {0xB1}));
  from(0, shg1(-90).flags(-90, {0xA0, 0xA1}));
  body = log.body();
  EXPECT_TRUE(contains(body, "tick -90: sPlayerDataDisposition=2"));
  EXPECT_TRUE(contains(body, "tick -89: enqueueing sPlayerDataDisposition 3"));
  EXPECT_TRUE(contains(body, "got 2 bytes of lossy stream type 4 from player 1 for destinations 0x1"));
  EXPECT_TRUE(contains(body, "player 1's arrivalOffset is -1"));
  EXPECT_TRUE(contains(body, "packet to player 0 will contain 2 bytes of lossy byte stream type 4 from player 1"));

  // Player 1 falls silent in the pregame.
  from(0, shg1(-89).end());
  ticks(599);
  from(0, shg1(-89).end());
  ticks(2);
  body = log.body();
  EXPECT_TRUE(contains(body, "while performing hub_tick 601"));
  EXPECT_TRUE(contains(body, "while making player 1 netdead"));
  EXPECT_TRUE(contains(body, "player_acknowledged_up_to_tick(1, -89)"));
  EXPECT_FALSE(contains(body, "while performing hub_tick 600 ")) << "a context is written only with a line inside";
}

TEST_F(StarHubTest, IdentificationMatchesHostAndPort)
{
  // Player 2's topology entry has no port: any port of its host will do.
  start({true, true, true, false}, 0, 0,
        {player_address(0), player_address(1), address_of(10, 0, 0, 3, 0), player_address(3)});
  LogCapture log;
  set_log_threshold(logDomain, 100);
  testing::internal::CaptureStderr();

  receive(address_of(10, 0, 0, 9, 4226), shid(1));  // another host
  receive(address_of(10, 0, 0, 2, 5000), shid(1));  // another port
  receive(player_address(1), shid(-1));
  receive(player_address(1), shid(4));
  receive(player_address(3), shid(3));  // never connected
  const byte_list whole = shid(1);
  receive(player_address(1), byte_list(whole.begin(), whole.begin() + 5));
  ticks(15);
  EXPECT_TRUE(host.sent.empty()) << "no one identified yet";
  EXPECT_TRUE(contains(log.body(), "identification for player 1 from port 5000; its port is 4226"));

  receive(player_address(1), shid(1));
  receive(address_of(10, 0, 0, 3, 6000), shid(2));
  receive(address_of(10, 0, 0, 3, 7000), shid(2));  // keeps its first address
  receive(address_of(10, 0, 0, 2, 4227), shid(1));
  ticks(15);
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_TRUE(same_address(host.sent[0].to, player_address(1)));
  EXPECT_TRUE(same_address(host.sent[1].to, address_of(10, 0, 0, 3, 6000)));

  // Game packets count only from the identified address.
  host.sent.clear();
  receive(address_of(10, 0, 0, 3, 7000), shg1(-90).flags(-90, words_of(2, 1)));
  receive(address_of(10, 0, 0, 2, 4227), shg1(-90).flags(-90, words_of(1, 1)));
  ticks(15);
  ASSERT_EQ(host.sent.size(), 2u);
  pin(host.sent[0].bytes, "-90", "48534731ffffffa6454d");
  pin(host.sent[1].bytes, "-90", "48534731ffffffa6454d");
  EXPECT_TRUE(contains(log.body(), "game packet for player 2 from port 7000; its port is 6000"));
  EXPECT_TRUE(contains(log.body(), "handling identification packet"));

  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a peer cannot write to standard error";
}

TEST_F(StarHubTest, RelaysEachLossyChunkInOneRound)
{
  // Player 3 is not connected, player 2 never identifies.
  start({true, true, true, false});
  identify(1);
  from(1, shg1(-90).sl(1, 0x8, {0xAA, 0xBB}).end());
  from(1, shg1(-90).sl(1, 0x3, {0xCC}).sl(2, 0x6, {0xDD, 0xEE}).end());

  ticks(15);  // the chunk for player 3 only: consumed, sent to no one
  std::vector<byte_list> to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-90", "48534731ffffffa6454d");
  pin(last_local(), "-90", "48534731ffffffa6454d");

  ticks(15);
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-90 HL:1:1:cc", "48534731ffffffa6" "484c0004000101cc" "454d");
  pin(last_local(), "-90 HL:1:1:cc", "48534731ffffffa6484c0004000101cc454d");

  ticks(15);  // player 2 is a destination but not identified
  to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  pin(to_one[0], "-90 HL:2:1:ddee", "48534731ffffffa6" "484c00050002" "01" "ddee" "454d");
  pin(last_local(), "-90", "48534731ffffffa6454d");

  ticks(15);
  pin(take_sent_to(1)[0], "-90", "48534731ffffffa6454d");
}

TEST_F(StarHubTest, DiscardsLossyChunksWithoutRoom)
{
  start({true, true});
  identify(1);
  LogCapture log;
  set_log_threshold(logDomain, 100);

  // 22 descriptors; an empty chunk takes none.
  shg1 many(-90);
  many.sl(1, 0x1, {});
  for (int i = 0; i < 23; ++i)
    many.sl(1, 0x2, {uint8(i)});
  from(1, many.end());
  EXPECT_TRUE(contains(log.body(),
                       "no descriptor space remains; discarding (1h) bytes of lossy streaming data of distribution "
                       "type 1 from player 1 destined for 0x2"));
  for (int i = 0; i < 22; ++i) {
    ticks(15);
    const std::vector<byte_list> to_one = take_sent_to(1);
    ASSERT_EQ(to_one.size(), 1u);
    EXPECT_EQ(hex_of(to_one[0]).substr(16, 16), "484c0004000101" + hex_of({uint8(i)})) << i;
  }
  ticks(15);
  pin(take_sent_to(1)[0], "-90", "48534731ffffffa6454d");

  // 1280 bytes of data in all.
  from(1, shg1(-90).sl(3, 0x2, byte_list(1000, 0x11)).sl(3, 0x2, byte_list(300, 0x22)).end());
  EXPECT_TRUE(contains(log.body(),
                       "insufficient buffer space for 300h bytes of lossy streaming data of distribution type 3 "
                       "from player 1 destined for 0x2; discarded"));
  from(1, shg1(-90).sl(3, 0x2, byte_list(1281, 0x33)).end());
  EXPECT_TRUE(contains(log.body(), "insufficient buffer space for 1281h bytes"));
  ticks(15);
  std::vector<byte_list> to_one = take_sent_to(1);
  ASSERT_EQ(to_one.size(), 1u);
  EXPECT_EQ(to_one[0].size(), 10u + 7u + 1000u);
  ticks(15);
  pin(take_sent_to(1)[0], "-90", "48534731ffffffa6454d");
}

// A packet that cannot be built for one destination costs only that one.
TEST_F(StarHubTest, AnOversizedPacketCostsOnlyItsDestination)
{
  start({true, true, true});
  identify(1);
  identify(2);
  LogCapture log;
  // 15 complete ticks of two other players' flags (120 bytes), a 1280-byte
  // chunk and a timing request (players 1 and 2 lag the local one by 15
  // ticks): 8 + 3 + 1287 + 2 + 4 + 120 = 1424 bytes fit.
  from(0, shg1(-90).flags(-90, words_of(0, 15)));
  from(2, shg1(-90).flags(-90, words_of(2, 15)));
  from(1, shg1(-90).sl(1, 0x6, byte_list(1280, 0x44)).flags(-90, words_of(1, 15)));
  std::vector<byte_list> to_one = sent_to(1);
  std::vector<byte_list> to_two = sent_to(2);
  host.sent.clear();
  ASSERT_EQ(to_one.size(), 1u);
  ASSERT_EQ(to_two.size(), 1u);
  EXPECT_EQ(to_one[0].size(), 1424u);
  EXPECT_EQ(to_two[0].size(), 1424u);

  // With five players, four other players' flags (240 bytes), the request
  // and the chunk make 1544 bytes for player 1: more than a frame holds.
  FakeStarHost big_host;
  StarHub big(big_host);
  std::vector<IPaddress> addresses = {player_address(0), player_address(1), player_address(2), player_address(3),
                                      player_address(4)};
  const IPaddress* pointers[5] = {&addresses[0], &addresses[1], &addresses[2], &addresses[3], &addresses[4]};
  big.hub_start(0, 5, pointers, 0, nullptr);
  DDPPacketBuffer packet;
  std::memset(&packet, 0, sizeof packet);
  auto deliver = [&](int player, const byte_list& bytes) {
    packet.source_address = player == 0 ? zero_address() : addresses[size_t(player)];
    packet.datagram_size = int16(bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    big.hub_received_packet(packet);
  };
  for (int p = 1; p < 5; ++p)
    deliver(p, shid(int16(p)));
  for (int p = 0; p < 4; ++p)
    deliver(p, shg1(-90).flags(-90, words_of(p, 15)));
  deliver(4, shg1(-90).sl(1, 0x2, byte_list(1280, 0x55)).flags(-90, words_of(4, 15)));
  int to_player_1 = 0, to_others = 0;
  for (const sent_packet& p : big_host.sent) {
    if (same_address(p.to, addresses[1]))
      ++to_player_1;
    else
      ++to_others;
  }
  EXPECT_EQ(to_player_1, 0);
  EXPECT_EQ(to_others, 3);
  EXPECT_TRUE(contains(log.body(), "Caught exception while constructing/sending outgoing packet"));

  // The chunk was consumed with that round; the next round reaches player 1.
  big_host.sent.clear();
  for (int i = 0; i < 15; ++i)
    big.hub_tick();
  to_player_1 = 0;
  for (const sent_packet& p : big_host.sent) {
    if (same_address(p.to, addresses[1])) {
      ++to_player_1;
      EXPECT_EQ(p.bytes.size(), 8u + 3u + 2u + 4u + 4u * 15u * 4u);
    }
  }
  EXPECT_EQ(to_player_1, 1);
}

TEST_F(StarHubTest, StopsGracefullyOnceASilentPlayerIsNetDead)
{
  start({true, true});
  identify(1);
  play({0, 1}, -90, 1);
  host.sent.clear();

  // The test is the hub task and the local spoke while the stop waits: the
  // local spoke acknowledges the last tick, player 1 says nothing more.
  host.on_wait = [&]() {
    host.held = true;
    from(0, shg1(1).end());
    hub.hub_tick();
    host.held = false;
  };
  hub.hub_stop(true, 1);
  EXPECT_FALSE(hub.hub_is_active());
  // The in-game limit: player 1 was last heard at hub tick 0.
  EXPECT_EQ(host.waits, 91);
  EXPECT_EQ(host.stopped[_star_hub_task], 1);
  EXPECT_EQ(host.purges, 1);
}

// A lock that cannot be had ends the hub at once: a wait that nothing could
// end would hang the program.
TEST_F(StarHubTest, StopsAtOnceWhenTheLockCannotBeHad)
{
  start({true, true});
  identify(1);
  host.refusals = 2;
  hub.hub_stop(true, 1);
  EXPECT_FALSE(hub.hub_is_active());
  EXPECT_EQ(host.waits, 0);
  EXPECT_EQ(host.stopped[_star_hub_task], 1);
  EXPECT_EQ(host.purges, 1);
  EXPECT_FALSE(host.held);
}

TEST_F(StarHubTest, StopsGracefullyAtOnceWhenEveryoneHasAcknowledged)
{
  start({true, true});
  identify(1);
  play({0, 1}, -90, 1);
  from(0, shg1(1).end());
  from(1, shg1(1).end());
  hub.hub_stop(true, 1);
  EXPECT_EQ(host.waits, 0);
  EXPECT_FALSE(hub.hub_is_active());
}

// Hostile datagrams from an identified player: whatever does not decode is
// dropped from where it stops, and nothing reaches a check or a loop the
// sender controls.
TEST_F(StarHubTest, DropsWhatDoesNotDecode)
{
  struct hostile_case {
    const char* what;
    byte_list datagram;
    const char* next_packet_to_one;  // after the case and 15 hub ticks
  };
  const byte_list good = shg1(-90).flags(-90, {0x77});
  byte_list unaligned = good;
  unaligned.push_back(0);
  const std::vector<hostile_case> cases = {
      {"a good one", good, "48534731ffffffa7454d"},
      {"an SL shorter than its fixed fields", shg1(-90).sl(1, 0x1, {}, 5).flags(-90, {0x77}),
       "48534731ffffffa6454d"},
      {"an SL longer than the datagram", shg1(-90).sl(1, 0x1, {1, 2}, 65535).flags(-90, {0x77}),
       "48534731ffffffa6454d"},
      {"an unknown tag longer than the datagram", shg1(-90).other(0x1234, {}, 65535).flags(-90, {0x77}),
       "48534731ffffffa6454d"},
      {"an unknown tag with its length", shg1(-90).other(0x5441, {9, 9, 9}).flags(-90, {0x77}),
       "48534731ffffffa7454d"},
      {"an unaligned flags section", unaligned, "48534731ffffffa6454d"},
      {"a gap", shg1(-90).flags(-89, {0x77}), "48534731ffffffa6454d"},
      {"a first tick at the top of the range", shg1(-90).flags(2147483647, words_of(1, 300)),
       "48534731ffffffa6454d"},
      {"a first tick at the bottom of the range", shg1(-90).flags(-2147483647 - 1, {1, 2}),
       "48534731ffffffa6454d"},
      {"an unknown magic", byte_list{0x53, 0x48, 0x47, 0x32, 0xff, 0xff, 0xff, 0xa6, 0x45, 0x4d, 0xff, 0xff, 0xff,
                                     0xa6, 0, 0, 0, 0x77},
       "48534731ffffffa6454d"},
      {"a hub's packet", byte_list{0x48, 0x53, 0x47, 0x31, 0xff, 0xff, 0xff, 0xa6, 0x45, 0x4d}, "48534731ffffffa6454d"},
      {"nothing", byte_list{}, "48534731ffffffa6454d"},
  };
  LogCapture log;
  set_log_threshold(logDomain, 100);
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStarHost fresh_host;
    StarHub fresh(fresh_host);
    DDPPacketBuffer packet = start_two_with_joiner_identified(fresh);

    packet.datagram_size = int16(c.datagram.size());
    if (!c.datagram.empty())
      std::memcpy(packet.data, c.datagram.data(), c.datagram.size());
    fresh.hub_received_packet(packet);
    for (int i = 0; i < 15; ++i)
      fresh.hub_tick();
    ASSERT_EQ(fresh_host.sent.size(), 1u);
    EXPECT_EQ(hex_of(fresh_host.sent[0].bytes), c.next_packet_to_one);
  }
  // The short length ends the decoding before any size is made of it; the
  // long one is a size the buffer refuses.
  EXPECT_FALSE(contains(log.body(), "65535h"));
  EXPECT_TRUE(contains(log.body(), "insufficient buffer space for 65529h bytes"));
}

// Cut anywhere, a datagram never harms the hub: it takes what came before
// the cut and goes on with the next datagram as usual.
TEST_F(StarHubTest, TakesTruncatedDatagramsAtEveryLength)
{
  const byte_list full = shg1(-90).sl(1, 0x3, {1, 2, 3}).other(0x4e44, {1}).flags(-90, {0x10, 0x11});
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    FakeStarHost fresh_host;
    StarHub fresh(fresh_host);
    DDPPacketBuffer packet = start_two_with_joiner_identified(fresh);

    // The bytes beyond the cut are there but not counted.
    std::memcpy(packet.data, full.data(), full.size());
    packet.datagram_size = int16(cut);
    fresh.hub_received_packet(packet);
    // Whole datagrams, from both players, complete tick -90.
    const byte_list next = shg1(-90).flags(-90, {0x10, 0x11});
    packet.datagram_size = int16(next.size());
    std::memcpy(packet.data, next.data(), next.size());
    fresh.hub_received_packet(packet);
    packet.source_address = zero_address();
    const byte_list local = shg1(-90).flags(-90, {0x20});
    packet.datagram_size = int16(local.size());
    std::memcpy(packet.data, local.data(), local.size());
    fresh.hub_received_packet(packet);

    ASSERT_FALSE(fresh_host.sent.empty());
    const std::string expected_chunk = "484c0006000101010203";
    const std::string first = hex_of(fresh_host.sent[0].bytes);
    EXPECT_EQ(first.substr(0, 16), "48534731ffffffa8") << "player 1's two flags taken";
    // The chunk survives once its data is in.
    EXPECT_EQ(contains(first, expected_chunk), cut >= 8 + 13) << first;
  }
}

// Sizes from outside the datagram are bounded by the buffer.
TEST_F(StarHubTest, BoundsTheDatagramSize)
{
  start({true, true});
  identify(1);
  const byte_list good = shg1(-90).flags(-90, {0x77});
  receive(topology[1], good, -5);
  receive(topology[1], good, 30000);
  ticks(15);
  ASSERT_EQ(sent_to(1).size(), 1u);
}

TEST(StarHubDeathTest, RefusesALocalPlayerOutsideThePlayers)
{
  FakeStarHost host;
  StarHub hub(host);
  const IPaddress address = player_address(0);
  const IPaddress* pointers[1] = {&address};
  EXPECT_DEATH(hub.hub_start(0, 1, pointers, 1, nullptr), "Assertion failed: inLocalPlayerIndex < inNumPlayers");
}

// What a hub packet says, read field by field.
struct hub_packet {
  int32 ack = 0;
  std::vector<std::pair<int, int32>> net_dead;  // player, net-dead tick
  bool has_flags = false;
  int32 first = 0;
  std::vector<uint32> words;
};

bool read_hub_packet(const byte_list& b, hub_packet& out)
{
  size_t at = 0;
  auto get = [&](size_t n, uint32& v) {
    if (at + n > b.size())
      return false;
    v = 0;
    for (size_t i = 0; i < n; ++i)
      v = (v << 8) | b[at++];
    return true;
  };
  uint32 v, tag;
  if (!get(4, v) || v != kHubToSpokeGameDataPacketV1Magic || !get(4, v))
    return false;
  out.ack = int32(v);
  for (;;) {
    if (!get(2, tag))
      return false;
    if (tag == kEndOfMessagesMessageType)
      break;
    if (tag == kTimingAdjustmentMessageType) {
      if (!get(1, v))
        return false;
    } else if (tag == kPlayerNetDeadMessageType) {
      uint32 player, tick;
      if (!get(1, player) || !get(4, tick))
        return false;
      out.net_dead.push_back({int(player), int32(tick)});
    } else {
      uint32 length;
      if (!get(2, length) || at + length > b.size())
        return false;
      at += length;
    }
  }
  if (at == b.size())
    return true;
  out.has_flags = true;
  if (!get(4, v))
    return false;
  out.first = int32(v);
  while (at < b.size()) {
    if (!get(4, v))
      return false;
    out.words.push_back(v);
  }
  return true;
}

// The gatherer's machine (hub and local spoke of player 0, in memory) and
// player 1's spoke played by the test over the fake network: one flag a
// step, resent until the hub has it, and an acknowledgement of player 0's
// flags as they arrive.
class StarHubWithLocalSpokeTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    sHubPreferences = kDefaultHubPreferences;
    sSpokePreferences = kDefaultSpokePreferences;
    addresses[0] = player_address(0);
    addresses[1] = player_address(1);
    const IPaddress* pointers[2] = {&addresses[0], &addresses[1]};
    hub.hub_start(0, 2, pointers, 0, &spoke);
    WritableTickBasedActionQueue* writable[2] = {&queues[0], &queues[1]};
    const bool connected[2] = {true, true};
    spoke.spoke_start(addresses[0], 0, 2, writable, connected, 0, &hub);
    remote_next = -kStarPregameTicks;
    remote_hub_has = -kStarPregameTicks;
    remote_unreceived = -kStarPregameTicks;
  }
  void TearDown() override
  {
    sHubPreferences = kDefaultHubPreferences;
    sSpokePreferences = kDefaultSpokePreferences;
  }

  uint32 remote_word(int32 tick) { return 0x0B000000u | uint32(tick + 1000); }

  void deliver_from_remote(const byte_list& bytes)
  {
    DDPPacketBuffer packet;
    std::memset(&packet, 0, sizeof packet);
    packet.protocol_type = kPROTOCOL_TYPE;
    packet.source_address = addresses[1];
    packet.datagram_size = int16(bytes.size());
    std::memcpy(packet.data, bytes.data(), bytes.size());
    hub.hub_received_packet(packet);
  }

  // One 33 ms step of every task, then the remote spoke's turn.
  void step(bool remote_speaks)
  {
    spoke.spoke_tick();
    hub.hub_tick();
    for (const sent_packet& p : host.sent) {
      EXPECT_TRUE(same_address(p.to, addresses[1])) << "the local spoke's traffic stays in memory";
      hub_packet packet;
      ASSERT_TRUE(read_hub_packet(p.bytes, packet)) << hex_of(p.bytes);
      remote_hub_has = std::max(remote_hub_has, packet.ack);
      if (packet.has_flags) {
        for (size_t i = 0; i < packet.words.size(); ++i) {
          const int32 tick = packet.first + int32(i);
          if (tick == remote_unreceived) {
            remote_heard.push_back(packet.words[i]);
            ++remote_unreceived;
          }
        }
      }
    }
    host.sent.clear();
    if (!remote_speaks)
      return;
    if (!identified && ++remote_steps % kStarIdentificationPeriod == 0)
      deliver_from_remote(shid(1));
    if (remote_next - remote_hub_has < kStarQueueSlots - 1)
      ++remote_next;
    std::vector<uint32> words;
    for (int32 t = remote_hub_has; t < remote_next; ++t)
      words.push_back(remote_word(t));
    deliver_from_remote(words.empty() ? shg1(remote_unreceived).end()
                                      : shg1(remote_unreceived).flags(remote_hub_has, words));
  }

  // What the world would take out of the queues.
  void drain()
  {
    for (int p = 0; p < 2; ++p) {
      while (queues[p].size() > 0) {
        taken[p].push_back(queues[p].peek(queues[p].getReadTick()));
        queues[p].dequeue();
      }
    }
  }

  FakeStarHost host;
  StarHub hub{host};
  StarSpoke spoke{host};
  IPaddress addresses[2];
  ConcreteTickBasedCircularQueue<uint32> queues[2] = {ConcreteTickBasedCircularQueue<uint32>(kStarQueueSlots),
                                                      ConcreteTickBasedCircularQueue<uint32>(kStarQueueSlots)};
  std::vector<uint32> taken[2];
  int32 remote_next = 0, remote_hub_has = 0, remote_unreceived = 0;
  std::vector<uint32> remote_heard;
  bool identified = false;
  int remote_steps = 0;
};

TEST_F(StarHubWithLocalSpokeTest, BothPlayersFlagsReachTheQueuesInOrder)
{
  EXPECT_EQ(host.started[_star_hub_task], 1);
  EXPECT_EQ(host.started[_star_spoke_task], 1);
  for (int i = 0; i < 400; ++i) {
    step(true);
    if (i == 29)
      identified = true;
    drain();
  }
  // The game ran: both queues hold many ticks of the real game.
  ASSERT_GT(taken[0].size(), 200u);
  ASSERT_GT(taken[1].size(), 200u);
  const size_t common = std::min(taken[0].size(), taken[1].size());
  for (size_t t = 0; t < common; ++t) {
    ASSERT_EQ(taken[1][t], remote_word(int32(t))) << "player 1 tick " << t;
    ASSERT_EQ(taken[0][t] >> 24, 0x0Au) << "player 0 tick " << t;
  }
  // Player 0's flags reached player 1 in the order the local spoke read them,
  // pregame ticks first, and the local queue holds the same words from the
  // first real tick on.
  ASSERT_GT(remote_heard.size(), 200u);
  for (size_t i = 1; i < remote_heard.size(); ++i)
    ASSERT_LT(remote_heard[i - 1], remote_heard[i]);
  for (size_t t = 0; t < common && t + kStarPregameTicks < remote_heard.size(); ++t)
    ASSERT_EQ(taken[0][t], remote_heard[t + kStarPregameTicks]) << "tick " << t;
}

TEST_F(StarHubWithLocalSpokeTest, ASilentRemoteIsNetDeadInTheLocalQueuesFromTheHubsTick)
{
  for (int i = 0; i < 300; ++i) {
    step(true);
    if (i == 29)
      identified = true;
    drain();
  }
  const size_t heard_before = taken[1].size();
  ASSERT_GT(heard_before, 100u);

  int32 net_dead_tick = 0;
  for (int i = 0; i < 200 && net_dead_tick == 0; ++i) {
    step(false);
    drain();
    const DDPPacketBuffer* last = nullptr;
    hub.hub_local_packets_handed(&last);
    hub_packet packet;
    if (read_hub_packet(byte_list(last->data, last->data + last->datagram_size), packet) && !packet.net_dead.empty()) {
      EXPECT_EQ(packet.net_dead[0].first, 1);
      net_dead_tick = packet.net_dead[0].second;
    }
  }
  ASSERT_GT(net_dead_tick, 0);
  for (int i = 0; i < 30; ++i) {
    step(false);
    drain();
  }
  // Player 1's own flags up to the net-dead tick, then net-dead flags only.
  ASSERT_GT(taken[1].size(), size_t(net_dead_tick) + 10);
  for (size_t t = 0; t < taken[1].size(); ++t) {
    if (int32(t) < net_dead_tick)
      ASSERT_EQ(taken[1][t], remote_word(int32(t))) << t;
    else
      ASSERT_EQ(taken[1][t], NET_DEAD_ACTION_FLAG) << t;
  }
  EXPECT_TRUE(hub.hub_is_active()) << "the local player plays on";

  // The local spoke stops and the hub drains gracefully: everyone left has
  // acknowledged what the spoke's last packet acknowledges.
  const int32 post_game_tick = int32(taken[0].size()) - 5;
  spoke.spoke_stop(true);
  host.on_wait = [&]() { hub.hub_tick(); };
  hub.hub_stop(true, post_game_tick);
  EXPECT_FALSE(hub.hub_is_active());
  EXPECT_EQ(host.stopped[_star_hub_task], 1);
  EXPECT_EQ(host.stopped[_star_spoke_task], 1);
}

}  // namespace
