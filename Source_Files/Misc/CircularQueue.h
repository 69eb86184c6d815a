// A fixed ring of elements with one free slot: a queue of total space N keeps
// N + 1 slots and holds at most N elements; equal indices mean empty.
//
// The reading side moves only the read index and the writing side only the
// write index, so one reader and one writer on different threads may share a
// queue without a lock: each index is published with release order and read
// with acquire order, which also orders the element stores and loads around
// them.  Everything else (reset, copying) belongs to one thread at a time.
#ifndef CORVANE_CIRCULARQUEUE_H
#define CORVANE_CIRCULARQUEUE_H

#include <atomic>

#include "csalerts.h"
#include "cstypes.h"

// The checks name the template itself, whichever file instantiates it.
#define circular_queue_check(expr) \
  ((expr) ? (void)0 : assertion_failure("CircularQueue", __LINE__, "Assertion failed: " #expr))

template <typename T>
class CircularQueue {
public:
  CircularQueue() : mReadIndex(0), mWriteIndex(0), mQueueSize(0), mData(nullptr) {}

  explicit CircularQueue(uint32 inSize) : mReadIndex(0), mWriteIndex(0), mQueueSize(0), mData(nullptr) {
    reset(inSize);
  }

  // A copy has the same total space and the same held elements in the same
  // slots; slots outside the held run are left default-made.
  CircularQueue(const CircularQueue<T>& o) : mReadIndex(0), mWriteIndex(0), mQueueSize(0), mData(nullptr) {
    copy_from(o);
  }

  CircularQueue<T>& operator=(const CircularQueue<T>& o) {
    if (this != &o) copy_from(o);
    return *this;
  }

  virtual ~CircularQueue() { delete[] mData; }

  // Empties the queue, keeping its size.
  void reset() {
    mReadIndex.store(0, std::memory_order_relaxed);
    mWriteIndex.store(0, std::memory_order_relaxed);
  }

  // Empties the queue with total space inSize, reallocating only when the
  // size changes.
  void reset(uint32 inSize) {
    uint32 theStorageCount = inSize + 1;
    circular_queue_check(theStorageCount > inSize);
    if (theStorageCount != mQueueSize) {
      delete[] mData;
      mData = nullptr;
      mQueueSize = 0;
      mData = new T[theStorageCount];
      mQueueSize = theStorageCount;
    }
    reset();
  }

  uint32 getTotalSpace() const { return mQueueSize > 0 ? mQueueSize - 1 : 0; }

  uint32 getCountOfElements() const {
    return count_between(mReadIndex.load(std::memory_order_acquire), mWriteIndex.load(std::memory_order_acquire));
  }

  uint32 getRemainingSpace() const { return mQueueSize > 0 ? mQueueSize - getCountOfElements() - 1 : 0; }

  // The held element inOffset places after the oldest one.
  const T& peek(uint32 inOffset = 0) const {
    circular_queue_check(getCountOfElements() > inOffset);
    return mData[slot_after(mReadIndex.load(std::memory_order_relaxed), inOffset)];
  }
  T& peek(uint32 inOffset = 0) {
    circular_queue_check(getCountOfElements() > inOffset);
    return mData[slot_after(mReadIndex.load(std::memory_order_relaxed), inOffset)];
  }

  // The free slot inOffset places after the write end, to be filled before
  // the write index is advanced over it.
  T& peekWrite(uint32 inOffset = 0) {
    circular_queue_check(getRemainingSpace() > inOffset);
    return mData[slot_after(mWriteIndex.load(std::memory_order_relaxed), inOffset)];
  }

  void advanceReadIndex(uint32 inAmount = 1) {
    circular_queue_check(inAmount <= getCountOfElements());
    if (mQueueSize == 0) return;
    mReadIndex.store(slot_after(mReadIndex.load(std::memory_order_relaxed), inAmount), std::memory_order_release);
  }

  void advanceWriteIndex(uint32 inAmount = 1) {
    circular_queue_check(inAmount <= getRemainingSpace());
    if (mQueueSize == 0) return;
    mWriteIndex.store(slot_after(mWriteIndex.load(std::memory_order_relaxed), inAmount), std::memory_order_release);
  }

  // The byte buffer's name for the same step.
  void advance_write_index(uint32 inAmount) { advanceWriteIndex(inAmount); }

  // Appends one element at the write end.
  void enqueue(const T& inElement) {
    peekWrite() = inElement;
    advanceWriteIndex();
  }

  // Drops the inAmount oldest elements.
  void dequeue(uint32 inAmount = 1) { advanceReadIndex(inAmount); }

protected:
  // Elements from index a up to index b, both below the queue size.
  uint32 count_between(uint32 a, uint32 b) const {
    if (mQueueSize == 0) return 0;
    return b >= a ? b - a : mQueueSize - a + b;
  }

  // The slot n places after the given one; wide enough not to wrap.
  uint32 slot_after(uint32 index, uint32 n) const { return uint32((uint64(index) + n) % mQueueSize); }

  std::atomic<uint32> mReadIndex;
  std::atomic<uint32> mWriteIndex;
  uint32 mQueueSize;
  T* mData;

private:
  void copy_from(const CircularQueue<T>& o) {
    if (mQueueSize != o.mQueueSize) {
      delete[] mData;
      mData = nullptr;
      mQueueSize = 0;
      if (o.mQueueSize > 0) mData = new T[o.mQueueSize];
      mQueueSize = o.mQueueSize;
    }
    uint32 read = o.mReadIndex.load(std::memory_order_acquire);
    uint32 write = o.mWriteIndex.load(std::memory_order_acquire);
    for (uint32 i = read, n = o.count_between(read, write); n > 0; --n) {
      mData[i] = o.mData[i];
      i = o.slot_after(i, 1);
    }
    mReadIndex.store(read, std::memory_order_relaxed);
    mWriteIndex.store(write, std::memory_order_relaxed);
  }
};

#undef circular_queue_check

#endif
