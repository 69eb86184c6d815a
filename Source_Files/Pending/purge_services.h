// Stand-in for the shell's memory service until sounds and shapes can be
// unloaded to make room.
#ifndef CORVANE_PURGE_SERVICES_H
#define CORVANE_PURGE_SERVICES_H

#include <cstddef>

// Stands in for the shell's allocation that releases loaded sounds and shapes
// and retries when memory runs out; a block from malloc, or nullptr.
void* allocate_with_purge(size_t size);

#endif
