// The star's per-tick state allocates nothing once it is built: the
// tick-based queues and the n-th element finder keep fixed storage, also
// when they were copied into place (the hub keeps them in vectors).
#include <gtest/gtest.h>

#include <vector>

#include "TickBasedCircularQueue.h"
#include "WindowedNthElementFinder.h"
#include "counted_allocations.h"

TEST(TickQueueAllocations, QueuesAndFindersAllocateNothingPerTickEvenAsCopies)
{
  std::vector<ConcreteTickBasedCircularQueue<uint32>> queues;
  std::vector<WindowedNthElementFinder<int32>> finders;
  for (int i = 0; i < 8; ++i) {
    // Built empty and copied in, as a rebuilt player table does.
    queues.push_back(ConcreteTickBasedCircularQueue<uint32>(16));
    queues.back().reset(-90);
    WindowedNthElementFinder<int32> finder(15);
    finders.push_back(finder);
  }
  MutableElementsTickBasedCircularQueue<uint32> disposition(16);
  disposition.reset(-90);
  DuplicatingTickBasedCircularQueue<uint32> fan;
  fan.add(&queues[0]);
  fan.add(&queues[1]);

  // One tick of the hub's and the spoke's queue and finder work.
  auto run_tick = [&](int32 tick) {
    for (size_t i = 2; i < queues.size(); ++i) {
      if (queues[i].availableCapacity() == 0)
        queues[i].dequeue();
      queues[i].enqueue(uint32(tick));
      (void)queues[i].peek(tick);
    }
    if (fan.availableCapacity() == 0) {
      queues[0].dequeue();
      queues[1].dequeue();
    }
    fan.enqueue(uint32(tick));
    if (disposition.availableCapacity() == 0)
      disposition.dequeue();
    disposition.enqueue(0xff);
    disposition[tick] &= ~1u;
    for (auto& finder : finders) {
      finder.insert(tick % 7 - 3);
      (void)finder.nth_smallest_element(finder.size() / 2);
      if (tick % 50 == 0)
        finder.reset();  // emptied at the same size
    }
  };

  size_t pregame_allocations = 0;
  {
    allocation_count counting;
    for (int32 tick = -90; tick < 0; ++tick)
      run_tick(tick);
    pregame_allocations = counting.count();
  }
  EXPECT_EQ(pregame_allocations, 0u);

  // The hub's window grows once, at the game's first tick.
  for (auto& finder : finders)
    finder.reset(150);
  size_t game_allocations = 0;
  {
    allocation_count counting;
    for (int32 tick = 0; tick < 400; ++tick)
      run_tick(tick);
    game_allocations = counting.count();
  }
  EXPECT_EQ(game_allocations, 0u);
  EXPECT_EQ(finders[3].window_size(), 150u);
  EXPECT_EQ(finders[3].size(), 49u);
  EXPECT_EQ(queues[5].getWriteTick(), 400);
}
