// Per-player circular queues of action_flags words, one word per world tick.
//
// Each player's queue has one writer (input, film replay or a network
// protocol, possibly on another thread) and one reader (the world tick).  The
// writer alone moves the write index and the reader alone moves the read
// index; each index is published after the words it guards are in place.
#ifndef CORVANE_ACTIONQUEUES_H
#define CORVANE_ACTIONQUEUES_H

#include <atomic>

#include "cstypes.h"

typedef uint32 action_flags;

class ActionQueues {
public:
  // A queue of size N holds at most N - 1 words.
  ActionQueues(unsigned int inNumPlayers, unsigned int inQueueSize, bool inZombiesControllable);
  ~ActionQueues();
  ActionQueues(const ActionQueues&) = delete;
  ActionQueues& operator=(const ActionQueues&) = delete;

  void reset_all();
  void reset_player(int inPlayerIndex);

  // A zombie whose input nobody supplies reads as a full queue of zeros
  // while zombies are not controllable.
  unsigned int count_available(int inPlayerIndex);
  void enqueue(int inPlayerIndex, const action_flags* inFlags, size_t inFlagsCount);
  action_flags dequeue(int inPlayerIndex);
  action_flags peek(int inPlayerIndex, size_t inElementsFromHead);

  bool zombies_controllable() const { return mZombiesControllable; }
  void set_zombies_controllable(bool inZombiesControllable) { mZombiesControllable = inZombiesControllable; }

  unsigned int number_of_players() const { return mNumPlayers; }
  unsigned int queue_size() const { return mQueueSize; }

private:
  struct queue_header {
    std::atomic<uint32> read_index;
    std::atomic<uint32> write_index;
    action_flags* buffer;
  };

  bool is_uncontrolled_zombie(int inPlayerIndex);
  queue_header& header_of(int inPlayerIndex);

  unsigned int mNumPlayers;
  unsigned int mQueueSize;
  queue_header* mQueueHeaders;
  action_flags* mFlagsBuffer;
  bool mZombiesControllable;
};

#endif
