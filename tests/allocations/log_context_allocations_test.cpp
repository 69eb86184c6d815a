// The log's contexts, entered and left on every tick of the network's tasks,
// allocate nothing once a thread has entered its first.
#include <gtest/gtest.h>

#include "Logging.h"
#include "counted_allocations.h"

namespace {

void nested_contexts(int tick)
{
  logContext("performing a tick %d of a task with a long name", tick);
  {
    logContext("delivering a stored packet of tick %d to the machine's other half", tick);
    logContext("and one more level below it, tick %d", tick);
  }
}

} // namespace

TEST(LogContextAllocations, ContextsEnteredTickAfterTickAllocateNothing)
{
  nested_contexts(0);
  allocation_count counting;
  for (int tick = 1; tick < 1000; ++tick)
    nested_contexts(tick * 100003);
  EXPECT_EQ(0u, counting.count());
}
