// The world set up for the level-loading targets, and the checks they share.
#ifndef CORVANE_FUZZ_LEVEL_HARNESS_H
#define CORVANE_FUZZ_LEVEL_HARNESS_H

#include <cstdint>

#include "cstypes.h"

namespace fuzz {

// An empty world as at program start: the records allocated once, every
// map array emptied, the loader's state and the pending error forgotten,
// the random generator at a fixed seed.  Each input starts from it, so that
// an input does the same whatever ran before it.
void reset_world();

// Loads that level of the current map file (-1: wad 0 as a saved game) and
// checks what the loader promises: true exactly when no error is pending,
// a refused level leaves the world as it was, and a level that loads runs
// (its lights, liquids and platforms move, a path crosses it).
bool load_level_checked(int16 level_index);

// The same for a level received in the flat form (the buffer, from malloc,
// is taken over).
bool flat_level_checked(uint8_t* data, int32 length);

} // namespace fuzz

#endif
