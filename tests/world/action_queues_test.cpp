// Action queues: order, capacity, overflow, zombies, and one writer with one
// reader on two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ActionQueues.h"
#include "log_capture.h"
#include "map.h"
#include "player.h"

namespace {

// Drives ActionQueues objects and checks what comes back and what is logged. A test builds its
// queues from a player count, a size per queue and whether zombies can be controlled, puts words
// in through enqueue and reads them with count_available, peek and dequeue. The queues consult the
// world's player records, so the fixture sets the player count and zeroes the records before a
// test runs, and takes the count back to 0 afterwards.
class ActionQueuesTest : public testing::Test {
protected:
  void SetUp() override
  {
    allocate_world_records();
    // The count must be above each index used, since asking for a player at or past it ends the
    // program.
    dynamic_world->player_count = MAXIMUM_NUMBER_OF_PLAYERS;
    memset(players, 0, sizeof(player_data) * MAXIMUM_NUMBER_OF_PLAYERS);
  }
  void TearDown() override { dynamic_world->player_count = 0; }

  static void enqueue_one(ActionQueues& queues, int player, action_flags flags)
  {
    queues.enqueue(player, &flags, 1);
  }
};

TEST_F(ActionQueuesTest, WordsComeOutInOrderAcrossTheWrap)
{
  ActionQueues queues(2, 8, false);
  action_flags next_in = 1, next_out = 1;
  // Keep between 0 and 5 words waiting while the indexes wrap many times.
  for (int round = 0; round < 50; ++round) {
    // Batches of 1, 2, 3, 4 and 5 words repeat: 15 per five rounds, 150 in all. The largest still
    // fits the 7 words a queue of 8 holds.
    int add = 1 + round % 5;
    for (int i = 0; i < add; ++i)
      enqueue_one(queues, 1, next_in++);
    EXPECT_EQ(queues.count_available(1), unsigned(add));
    for (int i = 0; i < add; ++i)
      EXPECT_EQ(queues.dequeue(1), next_out++);
    EXPECT_EQ(queues.count_available(1), 0u);
  }
  EXPECT_EQ(queues.count_available(0), 0u);
}

TEST_F(ActionQueuesTest, EnqueueTakesSeveralWordsAndPeekReadsWithoutRemoving)
{
  ActionQueues queues(1, 16, false);
  const action_flags words[] = {10, 20, 30, 40};
  queues.enqueue(0, words, 4);
  EXPECT_EQ(queues.count_available(0), 4u);
  EXPECT_EQ(queues.peek(0, 0), 10u);
  EXPECT_EQ(queues.peek(0, 3), 40u);
  EXPECT_EQ(queues.count_available(0), 4u);
  EXPECT_EQ(queues.dequeue(0), 10u);
  // Offsets count from the next word to come out: with 10 gone, offset 0 is 20 and offset 2 is 40.
  EXPECT_EQ(queues.peek(0, 0), 20u);
  EXPECT_EQ(queues.peek(0, 2), 40u);
}

TEST_F(ActionQueuesTest, QueueOfSizeTwoHoldsOneWordAndOverflowEmptiesIt)
{
  LogCapture log;
  ActionQueues queues(1, 2, false);
  enqueue_one(queues, 0, 0x11);
  EXPECT_EQ(queues.count_available(0), 1u);
  EXPECT_TRUE(log.lines().empty());
  // The new word takes the last free slot, and the overflow drops it together with the waiting
  // one, so the count goes from 1 to 0.
  enqueue_one(queues, 0, 0x22);
  EXPECT_EQ(queues.count_available(0), 0u);
  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 is a test for a prefix, leaving the rest of the line open. The hex
  // escape ends at the s because that is no hex digit.
  EXPECT_EQ(lines[0].rfind("blew player 0\xD5s queue", 0), 0u) << lines[0];
}

TEST_F(ActionQueuesTest, FullSizeQueueHoldsOneLessThanItsSize)
{
  LogCapture log;
  ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 1024, false);
  // Each word equals its offset, so the last one must be found at 1022.
  for (action_flags i = 0; i < 1023; ++i)
    enqueue_one(queues, 3, i);
  EXPECT_EQ(queues.count_available(3), 1023u);
  EXPECT_EQ(queues.peek(3, 1022), 1022u);
  EXPECT_TRUE(log.lines().empty());
  enqueue_one(queues, 3, 1023);
  EXPECT_EQ(queues.count_available(3), 0u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("blew player 3\xD5s queue", 0), 0u);
  // The other players' queues are untouched.
  EXPECT_EQ(queues.count_available(2), 0u);
  EXPECT_EQ(queues.count_available(4), 0u);
}

TEST_F(ActionQueuesTest, ReadingPastTheEndLogsAndGivesNoInput)
{
  LogCapture log;
  ActionQueues queues(2, 8, false);
  EXPECT_EQ(queues.dequeue(1), 0u);
  EXPECT_EQ(queues.peek(1, 0), 0u);
  enqueue_one(queues, 1, 7);
  enqueue_one(queues, 1, 8);
  // Two words wait, at offsets 0 and 1, so offset 2 is the first one too far.
  EXPECT_EQ(queues.peek(1, 2), 0u);
  EXPECT_EQ(queues.peek(1, 1), 8u);
  EXPECT_EQ(queues.count_available(1), 2u);

  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("dequeueing empty ActionQueue for player 1", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("peeking too far ahead (0/0) in ActionQueue for player 1", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("peeking too far ahead (2/2) in ActionQueue for player 1", 0), 0u) << lines[2];
}

TEST_F(ActionQueuesTest, ResetEmptiesOneOrEveryQueue)
{
  ActionQueues queues(3, 8, false);
  // Queues get 1, 2 and 3 words, so the counts tell them apart after a reset.
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i <= p; ++i)
      enqueue_one(queues, p, 100 + i);
  queues.reset_player(1);
  EXPECT_EQ(queues.count_available(0), 1u);
  EXPECT_EQ(queues.count_available(1), 0u);
  EXPECT_EQ(queues.count_available(2), 3u);
  queues.reset_all();
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(queues.count_available(p), 0u);
  // Usable again from the start.
  enqueue_one(queues, 2, 55);
  EXPECT_EQ(queues.dequeue(2), 55u);
}

TEST_F(ActionQueuesTest, ZombieIsAlwaysFullAndSilentUnlessControllable)
{
  players[2].flags |= _player_is_zombie;
  ActionQueues queues(MAXIMUM_NUMBER_OF_PLAYERS, 1024, false);
  // A zombie reports the whole size, one more than the 1023 words a real queue can hold.
  EXPECT_EQ(queues.count_available(2), 1024u);
  enqueue_one(queues, 2, 0x1234);
  EXPECT_EQ(queues.count_available(2), 1024u);
  EXPECT_EQ(queues.dequeue(2), 0u);
  EXPECT_EQ(queues.peek(2, 5), 0u);

  // Nothing was stored: once the player is no zombie the queue is empty.
  players[2].flags &= uint16(~_player_is_zombie);
  EXPECT_EQ(queues.count_available(2), 0u);

  // Built with zombies controllable, a zombie's words are kept like anyone's.
  players[2].flags |= _player_is_zombie;
  ActionQueues controllable(MAXIMUM_NUMBER_OF_PLAYERS, 1024, true);
  EXPECT_TRUE(controllable.zombies_controllable());
  enqueue_one(controllable, 2, 0x1234);
  EXPECT_EQ(controllable.count_available(2), 1u);
  EXPECT_EQ(controllable.peek(2, 0), 0x1234u);
  EXPECT_EQ(controllable.dequeue(2), 0x1234u);

  // The setting takes effect on queues already built; this one was emptied just above, yet now
  // counts as full.
  controllable.set_zombies_controllable(false);
  EXPECT_EQ(controllable.count_available(2), 1024u);
}

TEST_F(ActionQueuesTest, ResetOfAPlayerOutsideTheQueuesIsFatal)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  ActionQueues queues(2, 8, false);
  const char* message =
      "Assertion failed: inPlayerIndex >= 0 && inPlayerIndex < static_cast<int>\\(mNumPlayers\\)";
  EXPECT_DEATH(queues.reset_player(2), message);
  EXPECT_DEATH(queues.reset_player(-1), message);
}

// A player that has queues here but no record in the world, or a record but
// no queue, stops the program instead of reaching past either array.
TEST_F(ActionQueuesTest, PlayerOutsideTheWorldOrTheQueuesIsFatal)
{
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  ActionQueues queues(8, 8, false);
  // The block runs in a child process, so the lowered player count does not reach the check after
  // it.
  EXPECT_DEATH(
      {
        dynamic_world->player_count = 2;
        queues.count_available(2);
      },
      "asked for player #2/#2");
  // Player 4 has a world record but just two queues exist, so it is the queue bound that stops it.
  ActionQueues small(2, 8, false);
  EXPECT_DEATH(small.dequeue(4), "inPlayerIndex < static_cast<int>\\(mNumPlayers\\)");
}

// One writer thread and the reader here: every word arrives once, in order.
TEST_F(ActionQueuesTest, OneWriterOneReaderAcrossThreads)
{
  ActionQueues queues(2, 64, false);
  const action_flags total = 200000;
  std::atomic<bool> failed(false);
  std::thread writer([&]() {
    for (action_flags value = 1; value <= total;) {
      // Never fill the queue: an overflow would drop words by design.
      if (queues.count_available(1) < 60) {
        // The reader can only lower the count after the check, so at most 60 words wait after
        // this, of the 63 that fit.
        queues.enqueue(1, &value, 1);
        ++value;
      } else {
        std::this_thread::yield();
      }
    }
  });
  action_flags expected = 1;
  action_flags first_wrong = 0;
  while (expected <= total) {
    if (queues.count_available(1) == 0) {
      std::this_thread::yield();
      continue;
    }
    // Keep draining after a mismatch so that the writer can finish.
    action_flags value = queues.dequeue(1);
    // Just the first mismatch is kept, since one lost word makes the later ones differ too.
    if (value != expected && !failed) {
      failed = true;
      first_wrong = expected;
    }
    ++expected;
  }
  writer.join();
  EXPECT_FALSE(failed.load()) << "word " << first_wrong << " out of order";
  EXPECT_EQ(queues.count_available(1), 0u);
}

} // namespace
