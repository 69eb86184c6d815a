// The tick-based queues and the windowed n-th element finder that the star's
// hub and spoke keep their per-tick state in: capacities, ticks on both sides
// of 0, resets, the fan-out queue, copies, and every refused access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TickBasedCircularQueue.h"
#include "WindowedNthElementFinder.h"

namespace {

// Fatal checks print "vhalt <file>:<line>: <message>" before aborting.
std::string fatal(const std::string& file, const std::string& message)
{
  std::string escaped;
  for (char c : message) {
    if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos)
      escaped += '\\';
    escaped += c;
  }
  return file + ":[0-9]+: " + escaped;
}

std::string queue_fatal(const std::string& message) { return fatal("TickBasedCircularQueue", message); }

class TickQueues : public testing::Test {
protected:
  void SetUp() override { testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

typedef ConcreteTickBasedCircularQueue<uint32> FlagsQueue;

// Shows the slot contents that the queue itself never lets one read.
class SlotView : public FlagsQueue {
public:
  explicit SlotView(int32 size) : FlagsQueue(size) {}
  uint32 slot_content(int32 slot_index) const { return mElements[slot_index]; }
};

// A word that tells its tick apart from every other tick's.
uint32 word_of(int32 tick) { return 0xA5000000u ^ uint32(tick); }

std::vector<uint32> held(const FlagsQueue& q)
{
  std::vector<uint32> out;
  for (int32 t = q.getReadTick(); t < q.getWriteTick(); ++t)
    out.push_back(q.peek(t));
  return out;
}

} // namespace

TEST_F(TickQueues, SixteenSlotsHoldFifteenTicksAndTheSixteenthIsFatal)
{
  struct capacity_case {
    int32 start;
  } cases[] = {{0}, {-90}, {-8}, {2147483647 - 20}, {-2147483647 - 1}};
  for (const capacity_case& c : cases) {
    SCOPED_TRACE(c.start);
    FlagsQueue q(16);
    EXPECT_EQ(q.getReadTick(), 0);
    EXPECT_EQ(q.getWriteTick(), 0);
    q.reset(c.start);
    EXPECT_EQ(q.availableCapacity(), 15);
    for (int32 i = 0; i < 15; ++i) {
      EXPECT_EQ(q.getWriteTick(), c.start + i);
      q.enqueue(word_of(c.start + i));
      EXPECT_EQ(q.availableCapacity(), 14 - i);
    }
    EXPECT_EQ(q.size(), 15);
    EXPECT_EQ(q.getReadTick(), c.start);
    EXPECT_EQ(q.getWriteTick(), c.start + 15);
    for (int32 i = 0; i < 15; ++i)
      EXPECT_EQ(q.peek(c.start + i), word_of(c.start + i));
    EXPECT_DEATH(q.enqueue(1), queue_fatal("Assertion failed: availableCapacity() > 0"));
    // One dequeue makes room for exactly one more.
    q.dequeue();
    EXPECT_EQ(q.availableCapacity(), 1);
    q.enqueue(word_of(c.start + 15));
    EXPECT_EQ(q.peek(c.start + 15), word_of(c.start + 15));
    EXPECT_EQ(q.peek(c.start + 1), word_of(c.start + 1));
  }
}

TEST_F(TickQueues, TicksRunFromTheNegativePregameAcrossMinusOneAndZero)
{
  // From -90 to 9: a hundred ticks through sixteen slots, dequeued as the
  // queue fills, the way the hub and the spoke run through a pregame.
  SlotView q(16);
  q.reset(-90);
  int32 dequeues = 0;
  for (int32 t = -90; t < 10; ++t) {
    if (q.availableCapacity() == 0) {
      q.dequeue();
      ++dequeues;
    }
    q.enqueue(word_of(t));
    EXPECT_LE(q.size(), 15);
    // Whatever is held reads back as enqueued, whichever slots it spans.
    for (int32 h = q.getReadTick(); h <= t; ++h)
      ASSERT_EQ(q.peek(h), word_of(h)) << "held tick " << h << " after enqueueing " << t;
  }
  EXPECT_EQ(dequeues, 85);
  EXPECT_EQ(q.getReadTick(), -5);
  EXPECT_EQ(q.getWriteTick(), 10);
  EXPECT_EQ(q.peek(-1), word_of(-1));
  EXPECT_EQ(q.peek(0), word_of(0));
  // Tick -1 sits in the last slot and tick 0 in the first.
  EXPECT_EQ(q.slot_content(15), word_of(-1));
  EXPECT_EQ(q.slot_content(0), word_of(0));
  EXPECT_EQ(q.slot_content(11), word_of(-5));
  EXPECT_EQ(q.slot_content(9), word_of(9));

  // Interleaved: a few in, a few out, never more than fifteen held.
  FlagsQueue r(16);
  r.reset(-12);
  int32 next = -12;
  for (int32 round = 0; round < 10; ++round) {
    for (int32 i = 0; i < 3; ++i)
      r.enqueue(word_of(next++));
    for (int32 i = 0; i < 2; ++i)
      r.dequeue();
  }
  EXPECT_EQ(r.getReadTick(), 8);
  EXPECT_EQ(r.getWriteTick(), 18);
  EXPECT_EQ(held(r), std::vector<uint32>({word_of(8), word_of(9), word_of(10), word_of(11), word_of(12),
                                          word_of(13), word_of(14), word_of(15), word_of(16), word_of(17)}));
}

TEST_F(TickQueues, ResetMovesBothTicksAndLeavesTheSlotsAsTheyWere)
{
  SlotView q(16);
  q.reset(-3);
  for (int32 t = -3; t < 4; ++t)
    q.enqueue(word_of(t));
  q.dequeue();
  struct reset_case {
    int32 tick;
  } cases[] = {{100}, {-90}, {0}, {-1}, {2147483647}};
  for (const reset_case& c : cases) {
    SCOPED_TRACE(c.tick);
    q.reset(c.tick);
    EXPECT_EQ(q.size(), 0);
    EXPECT_EQ(q.getReadTick(), c.tick);
    EXPECT_EQ(q.getWriteTick(), c.tick);
    EXPECT_EQ(q.availableCapacity(), 15);
    // The words of -3 to 3 are still in their slots 13, 14, 15, 0, 1, 2, 3.
    EXPECT_EQ(q.slot_content(13), word_of(-3));
    EXPECT_EQ(q.slot_content(15), word_of(-1));
    EXPECT_EQ(q.slot_content(0), word_of(0));
    EXPECT_EQ(q.slot_content(3), word_of(3));
    EXPECT_DEATH(q.peek(c.tick), queue_fatal("Assertion failed: inTick < mWriteTick"));
  }
}

TEST_F(TickQueues, OnlyHeldTicksAreReadAndOnlyAHeldTickIsDequeued)
{
  MutableElementsTickBasedCircularQueue<uint32> q(16);
  EXPECT_DEATH(q.dequeue(), queue_fatal("Assertion failed: size() > 0"));
  q.reset(-2);
  EXPECT_DEATH(q.dequeue(), queue_fatal("Assertion failed: size() > 0"));
  q.enqueue(7);
  q.enqueue(8);
  q.enqueue(9);
  q.dequeue();
  // Held: -1 and 0.
  struct access_case {
    int32 tick;
    const char* message;
  } refused[] = {
      {-2, "Assertion failed: inTick >= mReadTick"},
      {-2147483647 - 1, "Assertion failed: inTick >= mReadTick"},
      {1, "Assertion failed: inTick < mWriteTick"},
      {2147483647, "Assertion failed: inTick < mWriteTick"},
  };
  for (const access_case& c : refused) {
    SCOPED_TRACE(c.tick);
    EXPECT_DEATH(q.peek(c.tick), queue_fatal(c.message));
    EXPECT_DEATH(q[c.tick] = 1, queue_fatal(c.message));
  }
  // The mutable queue writes a held element in place.
  q[-1] |= 0x100;
  q[0] = 42;
  EXPECT_EQ(q.peek(-1), 0x108u);
  EXPECT_EQ(q.peek(0), 42u);
  q.dequeue();
  q.dequeue();
  EXPECT_EQ(q.size(), 0);
  EXPECT_EQ(q.getReadTick(), 1);
  EXPECT_DEATH(q.dequeue(), queue_fatal("Assertion failed: size() > 0"));
}

TEST_F(TickQueues, ACopyHasItsOwnBufferWithTheSameHeldTicks)
{
  FlagsQueue original(16);
  original.reset(-7);
  for (int32 t = -7; t < 5; ++t)
    original.enqueue(word_of(t));
  for (int i = 0; i < 4; ++i)
    original.dequeue();
  // Held: -3 to 4, across the slots' wrap.
  FlagsQueue copy(original);
  EXPECT_EQ(copy.getReadTick(), -3);
  EXPECT_EQ(copy.getWriteTick(), 5);
  EXPECT_EQ(copy.availableCapacity(), 7);
  EXPECT_EQ(held(copy), held(original));
  // The two go their own ways.
  original.dequeue();
  original.enqueue(1);
  copy.enqueue(2);
  EXPECT_EQ(original.peek(5), 1u);
  EXPECT_EQ(copy.peek(5), 2u);
  EXPECT_EQ(copy.getReadTick(), -3);

  // Assignment, also from a queue of another size, and a copy of a
  // mutable queue.
  FlagsQueue wide(1023);
  wide.reset(500);
  wide.enqueue(3);
  wide = copy;
  EXPECT_EQ(wide.availableCapacity(), 6);
  EXPECT_EQ(held(wide), held(copy));
  FlagsQueue large(1023);
  large.reset(-1);
  for (int32 i = 0; i < 1000; ++i)
    large.enqueue(word_of(i));
  copy = large;
  EXPECT_EQ(copy.availableCapacity(), 22);
  EXPECT_EQ(copy.peek(998), word_of(999));
  MutableElementsTickBasedCircularQueue<uint32> mutable_queue(16);
  mutable_queue.reset(-1);
  mutable_queue.enqueue(5);
  MutableElementsTickBasedCircularQueue<uint32> mutable_copy(mutable_queue);
  mutable_copy[-1] = 6;
  EXPECT_EQ(mutable_queue.peek(-1), 5u);
  EXPECT_EQ(mutable_copy.peek(-1), 6u);
  // A vector of queues, as the hub keeps them, survives its growth.
  std::vector<FlagsQueue> queues;
  for (int32 i = 0; i < 8; ++i) {
    queues.push_back(FlagsQueue(16));
    queues.back().reset(-90 + i);
    queues.back().enqueue(word_of(i));
  }
  for (int32 i = 0; i < 8; ++i)
    EXPECT_EQ(queues[size_t(i)].peek(-90 + i), word_of(i));
}

TEST_F(TickQueues, TheFanOutQueueWritesEveryChildAndAnswersForTheFullest)
{
  FlagsQueue small(16), large(1023);
  DuplicatingTickBasedCircularQueue<uint32> both;
  both.add(&small);
  both.add(&large);
  both.add(&small);  // a child is held once
  both.reset(-90);
  EXPECT_EQ(small.getWriteTick(), -90);
  EXPECT_EQ(large.getWriteTick(), -90);
  EXPECT_EQ(small.availableCapacity(), 15);
  EXPECT_EQ(large.availableCapacity(), 1022);
  EXPECT_EQ(both.availableCapacity(), 15);
  EXPECT_EQ(both.getWriteTick(), -90);
  both.enqueue(11);
  EXPECT_EQ(small.getWriteTick(), -89);
  EXPECT_EQ(large.getWriteTick(), -89);
  EXPECT_EQ(small.peek(-90), 11u);
  EXPECT_EQ(large.peek(-90), 11u);
  EXPECT_EQ(both.availableCapacity(), 14);
  for (int i = 0; i < 14; ++i)
    both.enqueue(uint32(i));
  EXPECT_EQ(both.availableCapacity(), 0);
  EXPECT_EQ(large.availableCapacity(), 1007);
  // The smaller queue drained: the larger one is now the fuller.
  for (int i = 0; i < 15; ++i)
    small.dequeue();
  EXPECT_EQ(both.availableCapacity(), 15);
  large.reset(0);
  for (int i = 0; i < 1020; ++i)
    large.enqueue(0);
  EXPECT_EQ(both.availableCapacity(), 2);

  // The write tick is the first child's in the order of the children's
  // addresses.
  FlagsQueue pair[2] = {FlagsQueue(16), FlagsQueue(16)};
  DuplicatingTickBasedCircularQueue<uint32> ordered;
  ordered.add(&pair[1]);
  ordered.add(&pair[0]);
  pair[0].reset(30);
  pair[1].reset(40);
  EXPECT_EQ(ordered.getWriteTick(), 30);

  // Cleared, it writes nothing and has no capacity to tell.
  both.clear();
  both.reset(7);
  both.enqueue(1);
  EXPECT_EQ(small.getWriteTick(), -75);
  EXPECT_EQ(large.getWriteTick(), 1020);
  EXPECT_DEATH(both.availableCapacity(), queue_fatal("Assertion failed: !mChildren.empty()"));
  EXPECT_DEATH(both.getWriteTick(), queue_fatal("Assertion failed: !mChildren.empty()"));
}

TEST_F(TickQueues, AFanOutQueueWithoutChildrenIgnoresResetsAndWrites)
{
  DuplicatingTickBasedCircularQueue<uint32> none;
  none.reset(-90);
  none.enqueue(5);
  EXPECT_DEATH(none.availableCapacity(), queue_fatal("Assertion failed: !mChildren.empty()"));
  EXPECT_DEATH(none.getWriteTick(), queue_fatal("Assertion failed: !mChildren.empty()"));
  // Through the writing side, as its users hold it.
  {
    FlagsQueue child(16);
    DuplicatingTickBasedCircularQueue<uint32>* fan = new DuplicatingTickBasedCircularQueue<uint32>;
    fan->add(&child);
    WritableTickBasedCircularQueue<uint32>* writer = fan;
    writer->reset(3);
    writer->enqueue(9);
    EXPECT_EQ(writer->getWriteTick(), 4);
    delete writer;  // leaves the child alone
    EXPECT_EQ(child.peek(3), 9u);
  }
}

// ---- The windowed n-th element finder ----

namespace {

std::string finder_fatal(const std::string& message) { return fatal("WindowedNthElementFinder", message); }

std::vector<int32> smallest_first(const WindowedNthElementFinder<int32>& f)
{
  std::vector<int32> out;
  for (uint32 n = 0; n < f.size(); ++n)
    out.push_back(f.nth_smallest_element(n));
  return out;
}

std::vector<int32> largest_first(const WindowedNthElementFinder<int32>& f)
{
  std::vector<int32> out;
  for (uint32 n = 0; n < f.size(); ++n)
    out.push_back(f.nth_largest_element(n));
  return out;
}

} // namespace

TEST_F(TickQueues, TheFinderKeepsTheLastValuesOfItsWindowInOrder)
{
  struct finder_case {
    uint32 window;
    std::vector<int32> fed;
    std::vector<int32> ascending;
  } cases[] = {
      {3, {5, 1, 1, 9}, {1, 1, 9}},
      {3, {5, 1}, {1, 5}},
      // The oldest goes even when an equal value came later: one 4 stays.
      {2, {4, 4, 7}, {4, 7}},
      {2, {4, 7, 4}, {4, 7}},
      {1, {3, -8, 2}, {2}},
      {4, {-3, 10, -3, -90, 0, 0}, {-90, -3, 0, 0}},
      {5, {2147483647, -2147483647 - 1, 0}, {-2147483647 - 1, 0, 2147483647}},
  };
  for (const finder_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << ", " << c.fed.size() << " values");
    WindowedNthElementFinder<int32> f(c.window);
    for (int32 v : c.fed)
      f.insert(v);
    EXPECT_EQ(f.size(), uint32(c.ascending.size()));
    EXPECT_EQ(f.window_full(), c.fed.size() >= c.window);
    EXPECT_EQ(smallest_first(f), c.ascending);
    EXPECT_EQ(largest_first(f), std::vector<int32>(c.ascending.rbegin(), c.ascending.rend()));
  }
  WindowedNthElementFinder<int32> f(3);
  for (int32 v : {5, 1, 1, 9})
    f.insert(v);
  EXPECT_EQ(f.nth_smallest_element(0), 1);
  EXPECT_EQ(f.nth_smallest_element(1), 1);
  EXPECT_EQ(f.nth_smallest_element(2), 9);
  EXPECT_EQ(f.nth_largest_element(0), 9);
  EXPECT_EQ(f.nth_largest_element(1), 1);
  EXPECT_EQ(f.nth_largest_element(2), 1);
  EXPECT_DEATH(f.nth_smallest_element(3), finder_fatal("Assertion failed: n < size()"));
  EXPECT_DEATH(f.nth_largest_element(3), finder_fatal("Assertion failed: n < size()"));
  EXPECT_DEATH(f.nth_largest_element(0xffffffffu), finder_fatal("Assertion failed: n < size()"));
}

TEST_F(TickQueues, ResettingTheFinderEmptiesItsWindowOfTheNewSize)
{
  WindowedNthElementFinder<int32> f(15);
  for (int32 v = 0; v < 20; ++v)
    f.insert(v);
  EXPECT_TRUE(f.window_full());
  EXPECT_EQ(f.size(), 15u);
  EXPECT_EQ(f.nth_smallest_element(0), 5);
  EXPECT_EQ(f.nth_smallest_element(2), 7);

  // A larger window (the hub's from the game's first tick on) starts empty.
  f.reset(150);
  EXPECT_EQ(f.window_size(), 150u);
  EXPECT_EQ(f.size(), 0u);
  EXPECT_FALSE(f.window_full());
  EXPECT_DEATH(f.nth_smallest_element(0), finder_fatal("Assertion failed: n < size()"));
  for (int32 v = 149; v >= 0; --v)
    f.insert(v - 75);
  EXPECT_TRUE(f.window_full());
  EXPECT_EQ(f.nth_smallest_element(75), 0);
  EXPECT_EQ(f.nth_largest_element(0), 74);
  f.insert(-1000);  // the first value, 74, leaves
  EXPECT_EQ(f.nth_largest_element(0), 73);
  EXPECT_EQ(f.nth_smallest_element(0), -1000);

  // Emptied at the same size, as after a timing request was seen.
  f.reset();
  EXPECT_EQ(f.window_size(), 150u);
  EXPECT_EQ(f.size(), 0u);
  f.insert(4);
  EXPECT_EQ(smallest_first(f), std::vector<int32>({4}));

  // Smaller again: only the newest values count.
  f.reset(2);
  for (int32 v : {9, 8, 7})
    f.insert(v);
  EXPECT_EQ(smallest_first(f), std::vector<int32>({7, 8}));

  // A finder of no window keeps nothing.
  WindowedNthElementFinder<int32> none;
  none.insert(3);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.window_size(), 0u);
}

TEST_F(TickQueues, ACopiedFinderGoesOnWithItsOwnWindow)
{
  WindowedNthElementFinder<int32> f(3);
  for (int32 v : {6, 2, 8})
    f.insert(v);
  WindowedNthElementFinder<int32> copy(f);
  copy.insert(1);  // 6 leaves the copy only
  EXPECT_EQ(smallest_first(f), std::vector<int32>({2, 6, 8}));
  EXPECT_EQ(smallest_first(copy), std::vector<int32>({1, 2, 8}));
  copy.insert(5);  // then 2
  copy.insert(5);  // then 8
  EXPECT_EQ(smallest_first(copy), std::vector<int32>({1, 5, 5}));
  WindowedNthElementFinder<int32> assigned(90);
  assigned.insert(100);
  assigned = f;
  EXPECT_EQ(assigned.window_size(), 3u);
  assigned.insert(7);
  EXPECT_EQ(smallest_first(assigned), std::vector<int32>({2, 7, 8}));
  // Finders in a vector, as the hub keeps one per player.
  std::vector<WindowedNthElementFinder<int32>> finders(1, WindowedNthElementFinder<int32>(15));
  for (int i = 0; i < 7; ++i)
    finders.push_back(finders.back());
  for (auto& each : finders)
    for (int32 v = 0; v < 16; ++v)
      each.insert(v);
  for (const auto& each : finders)
    EXPECT_EQ(each.nth_smallest_element(2), 3);
}
