// The last N inserted values and the n-th smallest or largest of them.  The
// sorted copy is a fixed array kept in order, so an insertion allocates
// nothing once the window is set.
#ifndef CORVANE_WINDOWEDNTHELEMENTFINDER_H
#define CORVANE_WINDOWEDNTHELEMENTFINDER_H

#include <algorithm>
#include <vector>

#include "CircularQueue.h"
#include "csalerts.h"
#include "cstypes.h"

#define nth_element_check(expr) \
  ((expr) ? (void)0 : assertion_failure("WindowedNthElementFinder", __LINE__, "Assertion failed: " #expr))

template <typename T>
class WindowedNthElementFinder {
public:
  WindowedNthElementFinder() {}
  explicit WindowedNthElementFinder(uint32 inWindowSize) { reset(inWindowSize); }
  // A copy keeps room for its whole window too: a vector's copy would keep
  // only what is held, and the inserts after it would allocate.
  WindowedNthElementFinder(const WindowedNthElementFinder<T>& o) : mWindow(o.mWindow) {
    mSorted.reserve(o.window_size());
    mSorted = o.mSorted;
  }
  WindowedNthElementFinder<T>& operator=(const WindowedNthElementFinder<T>& o) {
    if (this != &o) {
      mWindow = o.mWindow;
      mSorted.reserve(o.window_size());
      mSorted = o.mSorted;
    }
    return *this;
  }

  // An empty window of the size.
  void reset(uint32 inWindowSize) {
    mWindow.reset(inWindowSize);
    mSorted.clear();
    mSorted.reserve(inWindowSize);
  }
  // Empties the window, keeping its size.
  void reset() { reset(window_size()); }

  // When the window is full, first drops its oldest value.
  void insert(const T& inNewElement) {
    if (window_size() == 0) return;
    if (window_full()) {
      const T& oldest = mWindow.peek();
      mSorted.erase(std::lower_bound(mSorted.begin(), mSorted.end(), oldest));
      mWindow.dequeue();
    }
    mWindow.enqueue(inNewElement);
    mSorted.insert(std::upper_bound(mSorted.begin(), mSorted.end(), inNewElement), inNewElement);
  }

  bool window_full() const { return size() == window_size(); }
  uint32 window_size() const { return mWindow.getTotalSpace(); }
  uint32 size() const { return uint32(mSorted.size()); }

  // Zero-based, equal values counted apart.
  const T& nth_smallest_element(uint32 n) const {
    nth_element_check(n < size());
    return mSorted[n];
  }
  const T& nth_largest_element(uint32 n) const {
    nth_element_check(n < size());
    return mSorted[size() - 1 - n];
  }

private:
  CircularQueue<T> mWindow;
  std::vector<T> mSorted;
};

#undef nth_element_check

#endif
