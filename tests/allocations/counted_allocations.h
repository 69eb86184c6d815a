// The allocation tests' one replaced global operator new, which counts the
// allocations made while an allocation_count is counting.  It lives in a
// test program of its own, so that the others keep the sanitizer's own
// allocator checks.
#ifndef CORVANE_COUNTED_ALLOCATIONS_H
#define CORVANE_COUNTED_ALLOCATIONS_H

#include <cstddef>

// Counts what the statements between its making and count() allocate.
class allocation_count {
public:
  allocation_count();
  ~allocation_count();
  allocation_count(const allocation_count&) = delete;
  allocation_count& operator=(const allocation_count&) = delete;
  // Stops counting and returns the count.
  size_t count();
};

#endif
