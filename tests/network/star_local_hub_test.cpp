// A hub with its local spoke and remote spokes over a small in-test network,
// round by round without threads: the hub's machine keeps its own spoke's
// traffic in memory, every machine's queues hold the same flags, a silent
// spoke becomes net-dead on every other machine from the same tick, and a
// graceful stop ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "datagram_bytes.h"
#include "network_star.h"

namespace {

class TinyStarNetwork;

// One machine: its host, its spoke, the hub on machine 0, and its queues
// standing in for the game's action queues.
class StarMachine : public StarHost {
public:
  StarMachine(TinyStarNetwork& network, size_t index, size_t player_count);

  void transmit(const DDPFrame& frame, const IPaddress& address) override;
  uint32 read_local_flags() override { return (uint32(index + 1) << 24) | reads++; }
  void start_task(star_task_kind) override {}
  void stop_task(star_task_kind) override {}
  void purge_finished_tasks() override {}
  bool lock() override { return true; }
  void unlock() override {}
  void wait_briefly() override;
  void mark_player_net_dead_in_topology(size_t player_index) override { marks.push_back(player_index); }
  void deliver_lossy_data_to_handler(const uint8* data, int16 length, int16 type, uint8 sender) override
  {
    lossy.push_back(std::to_string(type) + ":" + std::to_string(sender) + ":" + hex_of(data, size_t(length)));
  }

  std::vector<uint32> held(size_t player) const
  {
    std::vector<uint32> words;
    for (int32 t = queues[player].getReadTick(); t < queues[player].getWriteTick(); ++t)
      words.push_back(queues[player].peek(t));
    return words;
  }

  TinyStarNetwork& network;
  size_t index;
  IPaddress address;
  StarSpoke spoke{*this};
  std::unique_ptr<StarHub> hub;
  std::vector<ConcreteTickBasedCircularQueue<uint32>> queues;
  uint32 reads = 0;
  bool running = true;
  std::vector<size_t> marks;
  std::vector<std::string> lossy;
  int waits = 0;
};

struct in_flight_datagram {
  size_t from;
  IPaddress to;
  byte_list bytes;
};

class TinyStarNetwork {
public:
  static const int32 kStart = 0;

  explicit TinyStarNetwork(size_t count)
  {
    for (size_t i = 0; i < count; ++i)
      machines.emplace_back(new StarMachine(*this, i, count));
    machines[0]->hub.reset(new StarHub(*machines[0]));
  }

  void start()
  {
    const size_t count = machines.size();
    std::vector<const IPaddress*> addresses;
    for (size_t i = 0; i < count; ++i)
      addresses.push_back(&machines[i]->address);
    machines[0]->hub->hub_start(kStart, count, addresses.data(), 0, &machines[0]->spoke);
    for (size_t i = 0; i < count; ++i) {
      StarMachine& m = *machines[i];
      std::vector<WritableTickBasedActionQueue*> queues;
      bool connected[MAXIMUM_NUMBER_OF_NETWORK_PLAYERS];
      for (size_t p = 0; p < count; ++p) {
        queues.push_back(&m.queues[p]);
        connected[p] = true;
      }
      m.spoke.spoke_start(machines[0]->address, kStart, count, queues.data(), connected, i,
                          i == 0 ? machines[0]->hub.get() : nullptr);
    }
  }

  // One period: the hub's task, then every running spoke's, then the
  // datagrams in flight, in the order they were sent.
  void round(bool with_hub = true)
  {
    if (with_hub && machines[0]->hub->hub_is_active())
      machines[0]->hub->hub_tick();
    for (auto& m : machines) {
      if (!m->running || (m->index == 0 && spoke0_stopped))
        continue;
      const int extra = m->index < extra_ticks.size() ? extra_ticks[m->index] : 0;
      for (int i = 0; i < 1 + extra; ++i)
        m->spoke.spoke_tick();
    }
    deliver();
  }

  void rounds(int count)
  {
    for (int i = 0; i < count; ++i)
      round();
  }

  // The machine's own player as far as its game has it, ahead of the hub
  // machine's own (negative: behind).
  int32 lead_of(size_t machine) const
  {
    return machines[machine]->queues[machine].getWriteTick() - machines[0]->queues[0].getWriteTick();
  }

  void deliver()
  {
    while (!in_flight.empty()) {
      const in_flight_datagram d = in_flight.front();
      in_flight.pop_front();
      ++delivered;
      if (!machines[d.from]->running)
        continue;
      for (auto& m : machines) {
        if (m->address.host != d.to.host || m->address.port != d.to.port || !m->running)
          continue;
        DDPPacketBuffer packet;
        packet.protocol_type = kPROTOCOL_TYPE;
        packet.source_address = machines[d.from]->address;
        packet.datagram_size = int16(d.bytes.size());
        std::memcpy(packet.data, d.bytes.data(), d.bytes.size());
        if (m->index == 0)
          m->hub->hub_received_packet(packet);
        else
          m->spoke.spoke_received_packet(packet);
      }
    }
  }

  std::vector<std::unique_ptr<StarMachine>> machines;
  std::deque<in_flight_datagram> in_flight;
  size_t delivered = 0;
  size_t hub_machine_to_itself = 0;
  bool spoke0_stopped = false;
  // Extra spoke ticks a round (a fast clock), or rounds without one (a slow one).
  std::vector<int> extra_ticks;
};

const int32 TinyStarNetwork::kStart;

StarMachine::StarMachine(TinyStarNetwork& n, size_t i, size_t player_count) : network(n), index(i)
{
  address.host = htonl(0x7F000001u + uint32(i));
  address.port = htons(4226);
  queues.reserve(player_count);
  for (size_t p = 0; p < player_count; ++p)
    queues.emplace_back(1024);
}

void StarMachine::transmit(const DDPFrame& frame, const IPaddress& to)
{
  if (index == 0 && to.host == address.host)
    ++network.hub_machine_to_itself;
  network.in_flight.push_back({index, to, byte_list(frame.data, frame.data + frame.data_size)});
}

// The hub's graceful stop waits here while the tasks and the network go on.
void StarMachine::wait_briefly()
{
  if (++waits > 5000) {
    ADD_FAILURE() << "the stop does not end";
    std::abort();
  }
  network.round();
}

// Every pair of machines holds the same flags for every player as far as
// both go; each player's own words arrive in the order it read them.
void expect_agreement(const TinyStarNetwork& network, const std::vector<size_t>& which, size_t at_least)
{
  const size_t count = network.machines.size();
  for (size_t p = 0; p < count; ++p) {
    const std::vector<uint32> first = network.machines[which[0]]->held(p);
    for (size_t k = 1; k < which.size(); ++k) {
      const std::vector<uint32> other = network.machines[which[k]]->held(p);
      const size_t common = std::min(first.size(), other.size());
      EXPECT_GE(common, at_least) << "player " << p << " machine " << which[k];
      for (size_t t = 0; t < common; ++t)
        if (first[t] != other[t]) {
          ADD_FAILURE() << "player " << p << " tick " << t << " differs on machine " << which[k];
          break;
        }
    }
  }
}

} // namespace

TEST(StarHubAndSpokes, EveryMachineHoldsTheSameFlagsAndTheHubsSpokeStaysInMemory)
{
  TinyStarNetwork network(3);
  network.start();
  network.rounds(400);
  expect_agreement(network, {0, 1, 2}, 250);
  for (size_t p = 0; p < 3; ++p) {
    const std::vector<uint32> words = network.machines[1]->held(p);
    ASSERT_FALSE(words.empty());
    // The first real tick holds the 91st word each player read.
    EXPECT_EQ(words[0], (uint32(p + 1) << 24) | 90u) << p;
    for (size_t t = 1; t < words.size(); ++t)
      ASSERT_EQ(words[t], words[t - 1] + 1) << "player " << p << " tick " << t;
  }
  EXPECT_TRUE(network.machines[0]->marks.empty());
  // The hub machine's datagrams all went to the other machines: its own
  // spoke's traffic never touched the network.
  EXPECT_EQ(network.hub_machine_to_itself, 0u);
  EXPECT_GT(network.delivered, 400u);
  EXPECT_GE(network.machines[0]->spoke.spoke_net_time(), 250);
}

TEST(StarHubAndSpokes, LossyDataReachesItsDestinationsThroughTheHub)
{
  TinyStarNetwork network(3);
  network.start();
  network.rounds(100);
  const byte_list chunk = {1, 2, 3, 4};
  network.machines[1]->spoke.spoke_distribute_lossy(7, chunk.data(), uint16(chunk.size()), false);
  network.machines[0]->spoke.spoke_distribute_lossy(8, chunk.data(), 2, true);
  network.rounds(40);
  for (auto& m : network.machines)
    std::sort(m->lossy.begin(), m->lossy.end());
  EXPECT_EQ(network.machines[0]->lossy, (std::vector<std::string>{"7:1:01020304", "8:0:0102"}));
  EXPECT_EQ(network.machines[1]->lossy, (std::vector<std::string>{"8:0:0102"}));
  EXPECT_EQ(network.machines[2]->lossy, (std::vector<std::string>{"7:1:01020304", "8:0:0102"}));
}

TEST(StarHubAndSpokes, ASilentSpokeIsNetDeadEverywhereFromTheSameTick)
{
  TinyStarNetwork network(3);
  network.start();
  network.rounds(200);
  network.machines[2]->running = false;
  network.rounds(300);
  for (size_t m : {size_t(0), size_t(1)}) {
    EXPECT_EQ(network.machines[m]->marks, (std::vector<size_t>{2})) << m;
  }
  expect_agreement(network, {0, 1}, 250);
  const std::vector<uint32> gone = network.machines[1]->held(2);
  size_t first_dead = 0;
  while (first_dead < gone.size() && gone[first_dead] != NET_DEAD_ACTION_FLAG)
    ++first_dead;
  ASSERT_LT(first_dead, gone.size());
  EXPECT_GT(first_dead, 50u);
  for (size_t t = first_dead; t < gone.size(); ++t)
    ASSERT_EQ(gone[t], NET_DEAD_ACTION_FLAG) << t;
  // The two left go on: their flags keep coming past the silent player's end.
  EXPECT_GT(network.machines[0]->held(1).size(), first_dead + 200);
}

TEST(StarHubAndSpokes, TheGracefulStopEndsOnceEveryoneHasTheLastTick)
{
  TinyStarNetwork network(3);
  network.start();
  network.rounds(200);
  StarMachine& hub_machine = *network.machines[0];
  const int32 post_game_tick = hub_machine.queues[0].getWriteTick();
  // The protocol stops the spoke first: its last packet goes to the hub in
  // memory, then the hub drains.
  hub_machine.spoke.spoke_stop(true);
  network.spoke0_stopped = true;
  hub_machine.hub->hub_stop(true, post_game_tick);
  EXPECT_FALSE(hub_machine.hub->hub_is_active());
  EXPECT_LT(hub_machine.waits, 5000);
  for (size_t m : {size_t(1), size_t(2)}) {
    for (size_t p = 0; p < 3; ++p)
      EXPECT_GE(network.machines[m]->queues[p].getWriteTick(), post_game_tick) << m << " " << p;
    network.machines[m]->spoke.spoke_stop(true);
  }
}

TEST(StarHubAndSpokes, SpokesRunningAheadOrBehindAreBroughtBackNextToTheHub)
{
  const HubPreferences saved = sHubPreferences;
  sHubPreferences.mInGameWindowSize = 30;
  sHubPreferences.mInGameNthElement = 15;
  TinyStarNetwork network(3);
  network.start();
  network.rounds(200);
  ASSERT_LE(std::abs(network.lead_of(1)), 2);
  ASSERT_LE(std::abs(network.lead_of(2)), 2);
  // Machine 1's clock runs fast for a while, machine 2's slow.
  network.extra_ticks = {0, 0, 0};
  for (int i = 0; i < 12; ++i) {
    network.extra_ticks[1] = 1;
    network.extra_ticks[2] = (i % 2 == 0) ? -1 : 0;
    network.round();
  }
  network.extra_ticks = {0, 0, 0};
  const int32 ahead = network.lead_of(1);
  const int32 behind = network.lead_of(2);
  EXPECT_GE(ahead, 5);
  EXPECT_LE(behind, -3);
  // The hub's requests bring both back next to the hub's machine, and they
  // stay there.
  network.rounds(400);
  EXPECT_LE(std::abs(network.lead_of(1)), 2) << "was " << ahead;
  EXPECT_LE(std::abs(network.lead_of(2)), 2) << "was " << behind;
  network.rounds(200);
  EXPECT_LE(std::abs(network.lead_of(1)), 2);
  EXPECT_LE(std::abs(network.lead_of(2)), 2);
  expect_agreement(network, {0, 1, 2}, 500);
  sHubPreferences = saved;
}
