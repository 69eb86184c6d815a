// Once a game runs, the ring's rounds allocate nothing: the packets, the
// held round and the local queue are all of fixed size.
#include <gtest/gtest.h>

#include "counted_allocations.h"
#include "simulated_ring_network.h"

TEST(RingRoundAllocations, RoundsOfEightMachinesAllocateNothingOnceTheGameRuns)
{
  ring_network_faults faults;
  faults.loss_percent = 10;
  faults.duplicate_percent = 5;
  faults.jitter_ms = 6;
  SimulatedRingNetwork network(8, 3, faults);
  ASSERT_TRUE(network.start_all());
  network.run_for(500);
  const uint32 rounds_before = network.rounds();
  size_t allocations = 0;
  {
    allocation_count counting;
    // Losses bring resends and the latency's changes on the way.
    network.run_for(3000);
    allocations = counting.count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(network.rounds(), rounds_before + 30);
  network.stop_all();
}
