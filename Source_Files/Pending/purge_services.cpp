// Stand-in for the shell's allocate_with_purge: nothing is loaded yet that
// could be released, so it is a plain allocation.
#include "purge_services.h"

#include <cstdlib>

// Stands in for the shell's allocation with purge of sounds and shapes.
void* allocate_with_purge(size_t size) { return std::malloc(size); }
