// Queues addressed by tick rather than by position: each element belongs to
// one tick; a queue holds the ticks from its read tick up to, not including,
// its write tick.  Ticks are signed and often negative (the star protocol's
// pregame); the slot of tick t is (uint32)t modulo the buffer size, so with a
// power-of-two size the slots stay contiguous across -1 and 0.
#ifndef CORVANE_TICKBASEDCIRCULARQUEUE_H
#define CORVANE_TICKBASEDCIRCULARQUEUE_H

#include <limits>
#include <set>

#include "csalerts.h"
#include "cstypes.h"

// The checks name the template itself, whichever file instantiates it.
#define tick_queue_check(expr) \
  ((expr) ? (void)0 : assertion_failure("TickBasedCircularQueue", __LINE__, "Assertion failed: " #expr))

template <typename T>
class WritableTickBasedCircularQueue {
public:
  virtual ~WritableTickBasedCircularQueue() {}
  // Forgets every element; read and write tick become inTick.
  virtual void reset(int32 inTick) = 0;
  // How many more elements may be enqueued now.
  virtual int32 availableCapacity() const = 0;
  // Appends the element of the write tick and advances the write tick.
  virtual void enqueue(const T& inFlags) = 0;
  virtual int32 getWriteTick() const = 0;
};

template <typename T>
class ConcreteTickBasedCircularQueue : public WritableTickBasedCircularQueue<T> {
public:
  explicit ConcreteTickBasedCircularQueue(int32 inBufferSize)
    : mReadTick(0), mWriteTick(0), mElements(new T[inBufferSize]()), mBufferSize(inBufferSize) {}

  ConcreteTickBasedCircularQueue(const ConcreteTickBasedCircularQueue<T>& o)
    : mReadTick(o.mReadTick), mWriteTick(o.mWriteTick), mElements(new T[o.mBufferSize]()),
      mBufferSize(o.mBufferSize) {
    for (int32 tick = mReadTick; tick != mWriteTick; ++tick) mElements[slot(tick)] = o.mElements[o.slot(tick)];
  }

  ConcreteTickBasedCircularQueue<T>& operator=(const ConcreteTickBasedCircularQueue<T>& o) {
    if (this != &o) {
      if (mBufferSize != o.mBufferSize) {
        T* fresh = new T[o.mBufferSize]();
        delete[] mElements;
        mElements = fresh;
        mBufferSize = o.mBufferSize;
      }
      mReadTick = o.mReadTick;
      mWriteTick = o.mWriteTick;
      for (int32 tick = mReadTick; tick != mWriteTick; ++tick) mElements[slot(tick)] = o.mElements[o.slot(tick)];
    }
    return *this;
  }

  ~ConcreteTickBasedCircularQueue() override { delete[] mElements; }

  // Slot contents are left as they are.
  void reset(int32 inTick) override { mReadTick = mWriteTick = inTick; }

  int32 availableCapacity() const override { return mBufferSize - 1 - size(); }

  void enqueue(const T& inFlags) override {
    tick_queue_check(availableCapacity() > 0);
    mElements[slot(mWriteTick)] = inFlags;
    ++mWriteTick;
  }

  int32 getWriteTick() const override { return mWriteTick; }
  int32 getReadTick() const { return mReadTick; }
  int32 size() const { return mWriteTick - mReadTick; }

  const T& peek(int32 inTick) const {
    check_held(inTick);
    return mElements[slot(inTick)];
  }

  // Drops the oldest element.
  void dequeue() {
    tick_queue_check(size() > 0);
    ++mReadTick;
  }

protected:
  int32 slot(int32 inTick) const { return int32(uint32(inTick) % uint32(mBufferSize)); }
  // One text of the checks for every access by tick.
  void check_held(int32 inTick) const {
    tick_queue_check(inTick >= mReadTick);
    tick_queue_check(inTick < mWriteTick);
  }

  int32 mReadTick;
  int32 mWriteTick;
  T* mElements;
  int32 mBufferSize;
};

// The same queue with write access to the element of any held tick.
template <typename T>
class MutableElementsTickBasedCircularQueue : public ConcreteTickBasedCircularQueue<T> {
public:
  explicit MutableElementsTickBasedCircularQueue(int32 inBufferSize) : ConcreteTickBasedCircularQueue<T>(inBufferSize) {}

  T& operator[](int32 inTick) {
    this->check_held(inTick);
    return this->mElements[this->slot(inTick)];
  }
};

// A fan-out: whatever is written to it is written to every child, in the
// order of the children's addresses.  The children are not owned.
template <typename T>
class DuplicatingTickBasedCircularQueue : public WritableTickBasedCircularQueue<T> {
public:
  ~DuplicatingTickBasedCircularQueue() override { mChildren.clear(); }

  void add(WritableTickBasedCircularQueue<T>* inChild) { mChildren.insert(inChild); }
  void clear() { mChildren.clear(); }

  void reset(int32 inTick) override {
    for (auto child : mChildren) child->reset(inTick);
  }

  int32 availableCapacity() const override {
    tick_queue_check(!mChildren.empty());
    int32 smallest = std::numeric_limits<int32>::max();
    for (auto child : mChildren) {
      int32 capacity = child->availableCapacity();
      if (capacity < smallest) smallest = capacity;
    }
    return smallest;
  }

  void enqueue(const T& inFlags) override {
    for (auto child : mChildren) child->enqueue(inFlags);
  }

  int32 getWriteTick() const override {
    tick_queue_check(!mChildren.empty());
    return (*mChildren.begin())->getWriteTick();
  }

private:
  std::set<WritableTickBasedCircularQueue<T>*> mChildren;
};

#undef tick_queue_check

#endif
