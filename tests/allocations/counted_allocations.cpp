/*
 * Routes the global new forms through one malloc-based helper, which bumps a shared,
 * unsynchronised counter while a flag is up; the deletes pair with it through free.
 */
#include "counted_allocations.h"

#include <cstdlib>
#include <new>

namespace {
bool counting = false;
size_t allocations = 0;

void* counted_allocation(size_t size)
{
  if (counting)
    ++allocations;
  // malloc(0) may return null, which the check below would take for exhaustion.
  void* block = std::malloc(size ? size : 1);
  if (!block)
    throw std::bad_alloc();
  return block;
}
} // namespace

allocation_count::allocation_count()
{
  // The counter is shared, so making a second object restarts the first one's count.
  allocations = 0;
  counting = true;
}

allocation_count::~allocation_count() { counting = false; }

size_t allocation_count::count()
{
  // Stopping here, before the destructor, keeps later allocations in the same scope out of the
  // count.
  counting = false;
  return allocations;
}

void* operator new(size_t size) { return counted_allocation(size); }
void* operator new[](size_t size) { return counted_allocation(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
  // An exception leaving a noexcept function would terminate the program.
  try {
    return counted_allocation(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
  try {
    return counted_allocation(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

