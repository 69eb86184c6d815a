// Once a game runs, the star's spoke allocates nothing per tick or per
// packet: its queues, its frame and its lossy buffers are of fixed size.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "counted_allocations.h"
#include "network_star.h"
#include "star_datagrams_in_place.h"

namespace {

// Sends nowhere; the game's queues are read as the world would.
class QuietHost : public InertStarHost {
public:
  void transmit(const DDPFrame& frame, const IPaddress&) override
  {
    ++sent;
    last_size = frame.data_size;
  }
  uint32 read_local_flags() override { return reads++; }
  void mark_player_net_dead_in_topology(size_t) override { ++marks; }
  void deliver_lossy_data_to_handler(const uint8*, int16 length, int16, uint8) override { lossy += length; }

  uint32 reads = 0;
  int sent = 0;
  int marks = 0;
  int lossy = 0;
  uint16 last_size = 0;
};

// A hub packet for the spoke of player 0 of three, written in place.
IPaddress hub_address()
{
  IPaddress address;
  address.host = htonl(0x7F000002);
  address.port = htons(4226);
  return address;
}

struct hub_packet : datagram_in_place {
  explicit hub_packet(int32 ack) : datagram_in_place(hub_address())
  {
    u32(0x48534731);
    u32(uint32(ack));
  }
};

} // namespace

TEST(StarSpokeAllocations, TicksAndPacketsAllocateNothingOnceTheGameRuns)
{
  QuietHost host;
  StarSpoke spoke(host);
  std::vector<ConcreteTickBasedCircularQueue<uint32>> queues;
  for (int i = 0; i < 3; ++i)
    queues.emplace_back(64);
  WritableTickBasedActionQueue* pointers[3] = {&queues[0], &queues[1], &queues[2]};
  const bool connected[3] = {true, true, true};
  const IPaddress hub = hub_address();
  const int32 start = 0;
  spoke.spoke_start(hub, start, 3, pointers, connected, 0, nullptr);

  // The hub acknowledges every local flag at once and relays each tick of
  // the others as soon as it can, with a timing request now and then, a
  // chunk of lossy data each way, and player 2 gone at tick 300.
  const int32 pregame_first = start - kStarPregameTicks;
  int32 unreceived = pregame_first;
  const uint8 chunk[40] = {1};
  auto play = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) {
      spoke.spoke_tick();
      if (i % 7 == 0)
        spoke.spoke_distribute_lossy(1, chunk, sizeof chunk, false);
      hub_packet packet(pregame_first + int32(host.reads));
      if (i % 50 == 0) {
        packet.u16(0x5441);
        packet.u8(uint8(int8(i % 100 == 0 ? 1 : -1)));
      }
      if (unreceived >= 250) {
        packet.u16(0x4E44);
        packet.u8(2);
        packet.u32(300);
      }
      packet.u16(0x484C);
      packet.u16(3 + 20);
      packet.u16(1);
      packet.u8(1);
      for (int b = 0; b < 20; ++b)
        packet.u8(uint8(b));
      packet.u16(0x454D);
      packet.u32(uint32(unreceived));
      packet.u32(0x100 + uint32(unreceived));
      if (unreceived < 300)
        packet.u32(0x200 + uint32(unreceived));
      spoke.spoke_received_packet(packet.done());
      ++unreceived;
      // The world takes every tick that every player has.
      while (queues[0].size() > 0 && queues[1].size() > 0 && queues[2].size() > 0)
        for (auto& q : queues)
          q.dequeue();
      spoke.spoke_net_time();
    }
  };
  play(200);
  const uint32 reads_before = host.reads;
  const int sent_before = host.sent;
  size_t allocations = 0;
  {
    allocation_count counting;
    play(400);
    allocations = counting.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(host.reads, reads_before + 350);
  EXPECT_GT(host.sent, sent_before + 350);
  EXPECT_EQ(host.marks, 1);
  EXPECT_GT(host.lossy, 0);
  EXPECT_EQ(queues[2].getWriteTick(), unreceived);
  spoke.spoke_stop(true);
}
