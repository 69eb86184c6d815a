// The star's writing side of the world's action queues.  A file of its own:
// it takes the world's player header, whose words the star's own header
// also defines.
#include <cstddef>

#include "ActionQueues.h"
#include "StarGameProtocol.h"
#include "input_task.h"
#include "player.h"

LegacyActionQueueToTickBasedQueueAdapter::LegacyActionQueueToTickBasedQueueAdapter(int32 inPlayerIndex)
    : mPlayerIndex(inPlayerIndex), mWriteTick(0)
{
  real_action_queues()->reset_player(mPlayerIndex);
}

void LegacyActionQueueToTickBasedQueueAdapter::reset(int32 inTick)
{
  mWriteTick = inTick;
  real_action_queues()->reset_player(mPlayerIndex);
}

int32 LegacyActionQueueToTickBasedQueueAdapter::availableCapacity() const
{
  ActionQueues* queues = real_action_queues();
  const int32 size = int32(queues->queue_size());
  const int32 held = int32(queues->count_available(mPlayerIndex));
  // A queue that reads as holding its whole size is a player nobody
  // controls (a script disabled it): its words are dropped, so it never
  // makes the star wait, which would hold up every other player too.
  if (held >= size)
    return size - 1;
  return size - held - 1;
}

void LegacyActionQueueToTickBasedQueueAdapter::enqueue(const uint32& inFlags)
{
  record_and_queue_flags(int16(mPlayerIndex), &inFlags, 1);
  ++mWriteTick;
}
