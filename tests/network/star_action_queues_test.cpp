// The star's writing side of the world's action queues: a player's queue of
// the game's real ActionQueues written tick by tick, the words reaching a
// film being recorded too, and the room it reports to the spoke.
#include <gtest/gtest.h>

#include "ActionQueues.h"
#include "StarGameProtocol.h"
#include "film_fixtures.h"
#include "films.h"
#include "net_game_world.h"

namespace {

class StarActionQueues : public NetGameWorld {
protected:
  void SetUp() override
  {
    NetGameWorld::SetUp();
    add_players({net_player(), net_player(), net_player()});
    real_action_queues()->reset_all();
  }
  void TearDown() override
  {
    real_action_queues()->reset_all();
    NetGameWorld::TearDown();
  }
};

} // namespace

TEST_F(StarActionQueues, BuildingAndResettingEmptyThePlayersQueueOnly)
{
  ActionQueues* queues = real_action_queues();
  ASSERT_EQ(queues->queue_size(), 1024u);
  const uint32 words[3] = {1, 2, 3};
  queues->enqueue(1, words, 3);
  queues->enqueue(2, words, 2);
  LegacyActionQueueToTickBasedQueueAdapter adapter(1);
  EXPECT_EQ(queues->count_available(1), 0u);
  EXPECT_EQ(queues->count_available(2), 2u);
  EXPECT_EQ(adapter.getWriteTick(), 0);
  // An empty queue of 1024 entries has room for 1023.
  EXPECT_EQ(adapter.availableCapacity(), 1023);

  queues->enqueue(1, words, 3);
  EXPECT_EQ(adapter.availableCapacity(), 1020);
  adapter.reset(-90);
  EXPECT_EQ(adapter.getWriteTick(), -90);
  EXPECT_EQ(queues->count_available(1), 0u);
  EXPECT_EQ(queues->count_available(2), 2u);
  EXPECT_EQ(adapter.availableCapacity(), 1023);
}

TEST_F(StarActionQueues, EachWordGoesToThePlayersQueueAndAdvancesTheTick)
{
  LegacyActionQueueToTickBasedQueueAdapter adapter(2);
  adapter.reset(5);
  for (uint32 w = 10; w < 14; ++w)
    adapter.enqueue(w);
  EXPECT_EQ(adapter.getWriteTick(), 9);
  EXPECT_EQ(queued(2), std::vector<uint32>({10, 11, 12, 13}));
  EXPECT_TRUE(queued(0).empty());
  EXPECT_EQ(adapter.availableCapacity(), 1019);
  // The world draining the queue makes room again.
  real_action_queues()->dequeue(2);
  EXPECT_EQ(adapter.availableCapacity(), 1020);
  // Filled to its room, the queue is full and says so.
  for (int32 room = adapter.availableCapacity(); room > 0; --room)
    adapter.enqueue(uint32(room));
  EXPECT_EQ(adapter.availableCapacity(), 0);
  EXPECT_EQ(real_action_queues()->count_available(2), 1023u);
}

TEST_F(StarActionQueues, WordsReachAFilmBeingRecorded)
{
  allocate_recording_queues();
  filmfx::film_directory films;
  ASSERT_TRUE(filmfx::start_one_player_recording(0, 0));
  ASSERT_TRUE(film_is_recording());
  LegacyActionQueueToTickBasedQueueAdapter adapter(0);
  // As a child of the spoke's fan-out of the local player's words, beside
  // the queue of words for the hub.
  ConcreteTickBasedCircularQueue<uint32> outgoing(16);
  DuplicatingTickBasedCircularQueue<uint32> local;
  local.add(&outgoing);
  local.add(&adapter);
  local.reset(0);
  for (uint32 w = 0; w < 5; ++w)
    local.enqueue(0x40 + w);
  EXPECT_EQ(get_recording_queue_size(0), 5);
  EXPECT_EQ(queued(0), std::vector<uint32>({0x40, 0x41, 0x42, 0x43, 0x44}));
  EXPECT_EQ(outgoing.peek(4), 0x44u);
  EXPECT_EQ(adapter.getWriteTick(), 5);
  EXPECT_EQ(local.availableCapacity(), 10);
  finish_film();
  EXPECT_FALSE(film_is_recording());
}

TEST_F(StarActionQueues, APlayerNobodyControlsNeverHoldsUpTheWriter)
{
  // A script can take a player out of the game's control: the real queues
  // then read as full and drop its words.
  LegacyActionQueueToTickBasedQueueAdapter adapter(1);
  adapter.reset(0);
  player(1)->flags |= _player_is_zombie;
  EXPECT_EQ(adapter.availableCapacity(), 1023);
  adapter.enqueue(7);
  EXPECT_EQ(adapter.getWriteTick(), 1);
  player(1)->flags &= uint16(~_player_is_zombie);
  EXPECT_EQ(real_action_queues()->count_available(1), 0u);
  EXPECT_EQ(adapter.availableCapacity(), 1023);
}
