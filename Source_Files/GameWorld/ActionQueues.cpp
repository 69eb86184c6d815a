// Per-player action-flag queues.
#include "ActionQueues.h"

#include <new>

#include "Logging.h"
#include "csalerts.h"
#include "player.h"

ActionQueues::ActionQueues(unsigned int inNumPlayers, unsigned int inQueueSize, bool inZombiesControllable)
    : mNumPlayers(inNumPlayers),
      mQueueSize(inQueueSize),
      mQueueHeaders(nullptr),
      mFlagsBuffer(nullptr),
      mZombiesControllable(inZombiesControllable)
{
  // Every index is taken modulo the size.
  vassert(inQueueSize > 0);
  // Both arrays are allocated without exceptions, so a failure shows as null and the single check
  // below covers the two. One block holds the words of every player.
  mQueueHeaders = new (std::nothrow) queue_header[mNumPlayers];
  mFlagsBuffer = new (std::nothrow) action_flags[size_t(mNumPlayers) * mQueueSize];
  vassert(mQueueHeaders && mFlagsBuffer);
  for (unsigned int i = 0; i < mNumPlayers; ++i) {
    mQueueHeaders[i].read_index.store(0);
    mQueueHeaders[i].write_index.store(0);
    // Player i owns the slots from i * mQueueSize on: with a size of 8, player 2 has words 16 to
    // 23 of the shared block.
    mQueueHeaders[i].buffer = mFlagsBuffer + size_t(i) * mQueueSize;
  }
}

ActionQueues::~ActionQueues()
{
  // The headers' buffer pointers point into mFlagsBuffer and own nothing, so these two deletes
  // release everything.
  delete[] mFlagsBuffer;
  delete[] mQueueHeaders;
}

// Equal indexes mean an empty queue, so the old words may stay in the buffer. This moves both the
// reader's and the writer's index, so neither side may be at work meanwhile.
void ActionQueues::reset_all()
{
  for (unsigned int i = 0; i < mNumPlayers; ++i) {
    mQueueHeaders[i].read_index.store(0);
    mQueueHeaders[i].write_index.store(0);
  }
}

void ActionQueues::reset_player(int inPlayerIndex)
{
  vassert(inPlayerIndex >= 0 && inPlayerIndex < static_cast<int>(mNumPlayers));
  mQueueHeaders[inPlayerIndex].read_index.store(0);
  mQueueHeaders[inPlayerIndex].write_index.store(0);
}

// The player's record must exist in the running world (a fatal check of the
// players' accessor); the queue must exist here too.
bool ActionQueues::is_uncontrolled_zombie(int inPlayerIndex)
{
  const player_data* player = player_data_at(inPlayerIndex);
  return !mZombiesControllable && PLAYER_IS_ZOMBIE(player);
}

ActionQueues::queue_header& ActionQueues::header_of(int inPlayerIndex)
{
  vassert(inPlayerIndex >= 0 && inPlayerIndex < static_cast<int>(mNumPlayers));
  return mQueueHeaders[inPlayerIndex];
}

unsigned int ActionQueues::count_available(int inPlayerIndex)
{
  // This answer is one more than a real queue can report, since that holds at most mQueueSize - 1
  // words.
  if (is_uncontrolled_zombie(inPlayerIndex))
    return mQueueSize;
  queue_header& header = header_of(inPlayerIndex);
  uint32 read = header.read_index.load(std::memory_order_acquire);
  uint32 write = header.write_index.load(std::memory_order_acquire);
  // The size is added first so that the unsigned difference cannot go below zero after a wrap:
  // size 8, read 6, write 1 gives (8 + 1 - 6) % 8 = 3.
  return (mQueueSize + write - read) % mQueueSize;
}

// Room is not tested beforehand. A word that fills the last free slot makes the two indexes equal,
// which reads as empty, so callers must keep within the free space.
void ActionQueues::enqueue(int inPlayerIndex, const action_flags* inFlags, size_t inFlagsCount)
{
  if (is_uncontrolled_zombie(inPlayerIndex))
    return;
  queue_header& header = header_of(inPlayerIndex);
  for (size_t i = 0; i < inFlagsCount; ++i) {
    uint32 write = header.write_index.load(std::memory_order_relaxed);
    header.buffer[write] = inFlags[i];
    write = (write + 1) % mQueueSize;
    // Publish the word before the index that makes it readable.
    header.write_index.store(write, std::memory_order_release);
    if (write == header.read_index.load(std::memory_order_acquire))
      logError("blew player %d\325s queue", inPlayerIndex);
  }
}

action_flags ActionQueues::dequeue(int inPlayerIndex)
{
  if (is_uncontrolled_zombie(inPlayerIndex))
    return 0;
  queue_header& header = header_of(inPlayerIndex);
  uint32 read = header.read_index.load(std::memory_order_relaxed);
  uint32 write = header.write_index.load(std::memory_order_acquire);
  if (read == write) {
    logError("dequeueing empty ActionQueue for player %d", inPlayerIndex);
    return 0;
  }
  // The word is copied out before the read index moves, because the release below hands its slot
  // back to the writer.
  action_flags flags = header.buffer[read];
  header.read_index.store((read + 1) % mQueueSize, std::memory_order_release);
  return flags;
}

action_flags ActionQueues::peek(int inPlayerIndex, size_t inElementsFromHead)
{
  if (is_uncontrolled_zombie(inPlayerIndex))
    return 0;
  unsigned int available = count_available(inPlayerIndex);
  if (inElementsFromHead < available) {
    queue_header& header = header_of(inPlayerIndex);
    uint32 read = header.read_index.load(std::memory_order_relaxed);
    // Looking ahead wraps like the indexes do: size 8, read 6, element 3 is slot 1.
    return header.buffer[(read + inElementsFromHead) % mQueueSize];
  }
  logError("peeking too far ahead (%d/%d) in ActionQueue for player %d", int(inElementsFromHead), int(available),
           inPlayerIndex);
  return 0;
}
