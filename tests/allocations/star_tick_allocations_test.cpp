// Once a star game runs, neither the hub nor the spokes allocate: their
// queues, packets and lossy buffers are all of fixed size, also while
// datagrams are lost, duplicated and reordered, a player falls silent and
// is declared net-dead, and a spoke goes on alone.
#include <gtest/gtest.h>

#include "counted_allocations.h"
#include "simulated_star_network.h"

TEST(StarTickAllocations, EightMachinesAllocateNothingOnceTheGameRuns)
{
  simulated_faults faults;
  faults.loss_percent = 10;
  faults.duplicate_percent = 5;
  faults.jitter_ms = 12;
  SimulatedStarNetwork network(8, 3, faults);
  network.start_all(0);
  // Past the pregame.
  ASSERT_TRUE(network.run_until([&] { return network.queue(0, 7).getWriteTick() > network.start_tick() + 30; },
                                30000));
  const int32 game_before = network.record(0).world_ticks;
  const uint8 chunk[64] = {};
  size_t allocations = 0;
  {
    allocation_count counting;
    network.run_for(3000);
    for (int m = 0; m < 8; ++m)
      network.distribute_lossy(m, 3, chunk, uint16(sizeof chunk), false);
    network.run_for(1000);
    // One machine falls silent, another loses the hub.
    network.silence(5);
    network.cut_off(6);
    network.run_for(8000);
    allocations = counting.count();
  }
  EXPECT_EQ(0u, allocations);
  EXPECT_GT(network.record(0).world_ticks, game_before + 200);
  EXPECT_EQ(1u, network.record(0).net_dead_marks[5]);
  EXPECT_EQ(1u, network.record(6).net_dead_marks[0]);
  network.stop_all(false, 0);
}
